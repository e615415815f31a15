#pragma once
// A pseudo-terminal whose device end the driver opens by name while the test plays the far end:
// what the test writes arrives at the driver's port, what the driver writes the test reads.
// Every wait here is bounded and ends as soon as its condition holds.

#include <cstdint>
#include <string>
#include <vector>

namespace dedado::test {

using Bytes = std::vector<std::uint8_t>;

class PseudoTerminal {
 public:
  PseudoTerminal();  // the device end is left closed, for the driver to open
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  const std::string& path() const { return path_; }  // "/dev/pts/N"
  std::string nameUnderDev() const;                  // "pts/N", a port name of up to 11 characters

  void send(const Bytes& bytes) const;
  // What the driver wrote, once `count` bytes have come (or what came within 2 s).
  Bytes receive(std::size_t count) const;
  // The far end goes away.
  void hangUp();

 private:
  int far_ = -1;
  std::string path_;
};

// Waits until the terminal open as `descriptor` holds exactly `count` received bytes that no
// one has read yet (the terminal hands bytes to its readers shortly after they are sent). False
// after 2 s of real time.
bool waitUntilWaiting(int descriptor, int count);

}  // namespace dedado::test
