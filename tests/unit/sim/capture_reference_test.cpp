// The real captured traffic as a reference: an RTU whose database holds the captured signals
// (their names, data types, MSDs and database version as the capture's replies show them) answers
// each captured read by name with the captured reply, byte for byte. Only the values are taken
// from the reply being compared, since the plant's values moved while the capture ran.

#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <string>

#include "openbsi/rdb_server.h"
#include "support/bsap_capture.h"
#include "wire/cursor.h"

namespace dedado::test {
namespace {

struct CapturedElement {
  std::uint8_t type = 0;
  std::vector<std::uint8_t> value;
  std::uint16_t msd = 0;
  std::uint16_t version = 0;
};

struct CapturedRead {
  std::vector<std::uint8_t> request;
  std::vector<std::string> names;
  std::vector<std::uint8_t> reply;
  std::vector<CapturedElement> elements;
};

// Read-by-name requests with error-free replies, decoded here by the layout alone.
std::vector<CapturedRead> capturedReads() {
  const auto messages = readBsapCapture(bsapCapturePath());
  std::map<std::uint32_t, std::vector<std::uint8_t>> requests;
  std::vector<CapturedRead> reads;
  for (const auto& m : messages) {
    if (m.request) {
      requests[m.sequence] = m.body;
      continue;
    }
    const auto it = requests.find(m.sequence);
    if (it == requests.end() || it->second.size() < 6 || it->second[0] != 0x04) continue;
    CapturedRead read;
    read.request = it->second;
    read.reply = m.body;
    wire::Reader names(read.request);
    names.skip(5);
    const std::uint8_t count = names.u8();
    for (std::uint8_t i = 0; i < count; ++i) read.names.emplace_back(names.cstring());
    wire::Reader in(read.reply);
    if (in.u8() != 0x00 || in.u8() != count || !names.ok()) continue;
    for (std::uint8_t i = 0; i < count; ++i) {
      CapturedElement e;
      e.type = in.u8();
      const auto value = in.bytes((e.type & 0x03) == 0x02 ? 4 : 1);
      e.value.assign(value.begin(), value.end());
      e.msd = in.u16();
      e.version = in.u16();
      read.elements.push_back(e);
    }
    if (in.ok() && in.atEnd()) reads.push_back(std::move(read));
  }
  return reads;
}

TEST(CaptureReference, TheSimulatedRtuAnswersCapturedReadsByNameAsTheRealOneDid) {
  const auto reads = capturedReads();
  ASSERT_GT(reads.size(), 1000u);

  // The database, from each signal's first appearance.
  standin::sim::RtuConfig rtu;
  rtu.name = "CAPTURED";
  rtu.address = 1;
  rtu.dbVersion = reads.front().elements.front().version;
  std::map<std::string, std::size_t> index;
  for (const auto& read : reads) {
    for (std::size_t i = 0; i < read.names.size(); ++i) {
      if (index.contains(read.names[i])) continue;
      standin::sim::Signal signal;
      signal.name = read.names[i];
      signal.msd = read.elements[i].msd;
      signal.analog = (read.elements[i].type & 0x03) == 0x02;
      index[signal.name] = rtu.signals.size();
      rtu.signals.push_back(signal);
    }
  }
  EXPECT_GE(rtu.signals.size(), 9u);

  std::size_t compared = 0;
  for (const auto& read : reads) {
    for (std::size_t i = 0; i < read.names.size(); ++i) {
      auto& signal = rtu.signals[index[read.names[i]]];
      const auto& value = read.elements[i].value;
      signal.value = signal.analog ? std::bit_cast<float>(wire::loadU32(value.data()))
                                   : static_cast<float>(value[0]);
    }
    ASSERT_EQ(standin::sim::answerRdb(rtu, read.request).reply, read.reply)
        << "captured read number " << compared;
    ++compared;
  }
  EXPECT_EQ(compared, reads.size());
}

}  // namespace
}  // namespace dedado::test
