/*
 * Checks the 20-byte BSI header codec. It encodes a gate read and an RBE acknowledgement and
 * compares each against a whole expected byte image. It decodes the address, message id and type
 * that the receive path uses, and it prepares a receive buffer.
 */
#include <gtest/gtest.h>

#include <array>

#include "wire/bsi_header.h"

namespace dedado {
namespace {

using Bytes = std::array<std::uint8_t, 20>;

TEST(BsiHeader, ReadOfGate1234OfRtu7) {
  Bytes out;
  // The buffer is filled with 0xEE first, so any byte the encoder leaves unwritten would differ
  // from the expected image.
  out.fill(0xEE);
  encodeBsiHeader({.rtuAddress = 7,
                   .function = FN_RDB,
                   .msgId = 1234,
                   .netFileVersion = 0x5C,
                   .replyExpected = 1},
                  out);
  const Bytes expected = {0x14, 0x00, 0x01, 0x07, 0x00, 0xA0, 0xD2, 0x04, 0x00, 0x00,
                          0x5C, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(out, expected);
}

TEST(BsiHeader, RbeAcknowledgementExpectsNoReply) {
  Bytes out{};
  encodeBsiHeader({.rtuAddress = 0x0102,
                   .function = FN_RBE,
                   .msgId = MSG_ID_RBE,
                   .netFileVersion = 3,
                   .replyExpected = 0},
                  out);
  const Bytes expected = {0x14, 0x00, 0x01, 0x02, 0x01, 0xA2, 0xFF, 0xFF, 0x00, 0x00,
                          0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(out, expected);
}

TEST(BsiHeader, DecodesTheFieldsTheReceivePathReads) {
  const Bytes in = {0x14, 0x00, 0x01, 0x34, 0x12, 0xA0, 0x11, 0x00, 0x60, 0xFE,
                    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  const auto header = decodeBsiHeader(in);
  EXPECT_EQ(header.rtuAddress, 0x1234);
  EXPECT_EQ(header.msgId, 17);
  EXPECT_EQ(header.msgType, MSG_RDB_REPLY);

  Bytes receive{};
  // The buffer is filled with 0x77 so the checks show which bytes prepareReceiveHeader touches:
  // the first two get the header length, 20, and the third keeps its fill.
  receive.fill(0x77);
  prepareReceiveHeader(receive);
  EXPECT_EQ(receive[0], 20);
  EXPECT_EQ(receive[1], 0);
  EXPECT_EQ(receive[2], 0x77) << "only headerLength is set";
}

}  // namespace
}  // namespace dedado
