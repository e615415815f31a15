#pragma once
// A test-side reader of the captured BSAP/IP traffic in tests/fixtures/bsap: the RDB request and
// reply bodies of every sub-message, paired by application sequence.

#include <cstdint>
#include <string>
#include <vector>

namespace dedado::test {

struct CapturedMessage {
  bool request = false;            // a request from the master; otherwise a reply from the RTU
  std::uint32_t sequence = 0;      // application sequence; a reply echoes its request's
  std::vector<std::uint8_t> body;  // the RDB request body (after function code and node status)
                                   // or the RDB reply body
};

// Every RDB sub-message of the capture, in capture order. Empty when the file cannot be read.
std::vector<CapturedMessage> readBsapCapture(const std::string& path);

// The default fixture.
std::string bsapCapturePath();

}  // namespace dedado::test
