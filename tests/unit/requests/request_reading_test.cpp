// Requests read back from their bytes: what each builder wrote reads as what it was asked to
// write, and anything else, or anything cut short, reads as none.

#include "requests/request_reading.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "receive/rtu_answers.h"
#include "requests/request_layouts.h"
#include "support/bytes.h"

namespace dedado {
namespace {

using test::Bytes;
using test::hex;

// Runs a builder on a buffer of POLL_PACKET_BUFFER bytes and returns only the bytes it wrote. A
// builder returning false fails the test but still returns what was written.
template <typename Builder>
Bytes built(Builder builder) {
  std::array<std::uint8_t, POLL_PACKET_BUFFER> storage{};
  wire::Writer out(storage);
  EXPECT_TRUE(builder(out));
  return {out.written().begin(), out.written().end()};
}

TEST(RequestReading, ReadsAskedByMsdOrByNameReadBackAsBuilt) {
  const std::array<std::uint16_t, 1> one = {0x0210};
  const std::array<std::uint16_t, 3> three = {0x0011, 0x0022, 0x0033};
  // A one-MSD read reads back as a read by MSD with count 1, its MSD and its database version.
  const auto single = readReadRequest(built([&](auto& w) { return buildReadByMsd(w, 13, one); }));
  ASSERT_TRUE(single);
  EXPECT_FALSE(single->byName);
  EXPECT_EQ(single->count, 1);
  EXPECT_EQ(single->firstMsd, 0x0210);
  EXPECT_EQ(single->dbVersion, 13);

  const auto block = readReadRequest(built([&](auto& w) { return buildReadByMsd(w, 2, three); }));
  ASSERT_TRUE(block);
  EXPECT_EQ(block->count, 3);
  EXPECT_EQ(block->firstMsd, 0x0011);

  const auto byName = readReadRequest(built([](auto& w) { return buildReadByName(w, "A.B.C"); }));
  ASSERT_TRUE(byName);
  EXPECT_TRUE(byName->byName);
  EXPECT_EQ(byName->count, 1);
  // A read by name carries no MSD, so firstMsd is empty.
  EXPECT_FALSE(byName->firstMsd);

  // A poll packet's count is the number of names appended, here two.
  const auto packet = readReadRequest(built([](auto& w) {
    return beginReadByName(w) && appendName(w, "A.B.C") && appendName(w, "D.E.F") &&
           finishReadByName(w, 2);
  }));
  ASSERT_TRUE(packet);
  EXPECT_TRUE(packet->byName);
  EXPECT_EQ(packet->count, 2);
}

TEST(RequestReading, RbeMessagesReadBackAsBuilt) {
  const auto init = readRbeInit(built([](auto& w) { return buildRbeInit(w, 100, RBE_MODE_FULL); }));
  ASSERT_TRUE(init);
  EXPECT_EQ(init->rate, 100);
  EXPECT_EQ(init->mode, RBE_MODE_FULL);
  // An acknowledgement and an init request are not taken for each other in either direction.
  EXPECT_TRUE(isRbeAck(built([](auto& w) { return buildRbeAck(w, 7); })));
  EXPECT_FALSE(isRbeAck(built([](auto& w) { return buildRbeInit(w, 100, RBE_MODE_FULL); })));
  EXPECT_FALSE(readRbeInit(built([](auto& w) { return buildRbeAck(w, 7); })));
}

TEST(RequestReading, OtherRequestsAndRequestsCutShortReadAsNone) {
  const std::array<std::uint8_t, ANALOG_VALUE_SIZE> value{};
  const Bytes write = built([&](auto& w) { return buildWriteByMsd(w, 1, 2, WR_ANALOG, value); });
  const Bytes read = hex("00 01 C0 02 00 FF 01 2A 00");
  const Bytes init = hex("03 01 B8 0B 01 02 00 00 03");
  EXPECT_FALSE(readReadRequest(write));
  EXPECT_FALSE(readReadRequest({}));
  EXPECT_FALSE(readRbeInit({}));
  EXPECT_FALSE(isRbeAck({}));
  // Every cut short of the fields read: the read's first MSD, the init's mode.
  for (std::size_t size = 1; size < read.size(); ++size) {
    EXPECT_FALSE(readReadRequest(std::span(read).first(size))) << size;
  }
  for (std::size_t size = 1; size < 6; ++size) {
    EXPECT_FALSE(readRbeInit(std::span(init).first(size))) << size;
  }
  // Six bytes already hold the rate, B8 0B for 3000, and the mode byte, so this prefix reads.
  EXPECT_TRUE(readRbeInit(std::span(init).first(6)));
  // The read-by-name head without its final count byte.
  const Bytes nameCut = hex("04 03 D0 01 FF");
  EXPECT_FALSE(readReadRequest(nameCut));
}

}  // namespace
}  // namespace dedado
