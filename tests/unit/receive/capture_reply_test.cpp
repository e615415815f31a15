// The reply decoder fed the real reply bodies of the captured traffic, whole and cut at every
// length, and with element counts beyond their data. Each body is given in an allocation of its
// exact size, so that AddressSanitizer reports any byte read beyond it.

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "receive/reply_apply.h"
#include "receive/reply_message.h"
#include "receive_fixture.h"
#include "state/message_ids.h"
#include "support/bsap_capture.h"
#include "wire/bsi_header.h"
#include "wire/cursor.h"

namespace dedado {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t RTU = 7;
constexpr std::uint16_t FIRST_GATE = 100;
constexpr std::uint16_t CAPTURED_DB_VERSION = 0x7724;

// Where each element of a captured reply starts, walked by the layout of a read by name: type
// byte, 1 value byte (logical) or 4 (analog), MSD and version. The end of the last element last.
std::vector<std::size_t> elementStarts(const Bytes& body) {
  std::vector<std::size_t> starts;
  std::size_t at = 2;
  for (std::size_t i = 0; i < body[1]; ++i) {
    starts.push_back(at);
    at += std::size_t{1} + ((body[at] & DT_MASK) == DT_ANALOG ? 4u : 1u) + 4u;
  }
  starts.push_back(at);
  return starts;
}

// The distinct reply bodies of the capture.
std::vector<Bytes> capturedReplies() {
  std::set<Bytes> distinct;
  for (const auto& message : test::readBsapCapture(test::bsapCapturePath())) {
    if (!message.request) distinct.insert(message.body);
  }
  return {distinct.begin(), distinct.end()};
}

class CapturedReplies : public test::ReceiveTest {
 protected:
  void SetUp() override {
    ReceiveTest::SetUp();
    replies_ = capturedReplies();
    ASSERT_GT(replies_.size(), 10u);
    // Enough gates on one RTU that no reply runs out of gates to walk.
    for (std::uint16_t i = 0; i < 256; ++i) {
      bindGates(RTU, {static_cast<std::uint16_t>(FIRST_GATE + i)});
    }
  }

  void unlearn() {
    for (std::uint16_t i = 0; i < 256; ++i) {
      gate(FIRST_GATE + i).msd = 0;
      gate(FIRST_GATE + i).value = 0;
      gate(FIRST_GATE + i).flags = 0;
      gate(FIRST_GATE + i).status = GATE_PENDING;
    }
  }

  // Decodes `length` bytes of `body` held in an allocation of exactly that size.
  void decodeExact(const Bytes& body, std::size_t length) {
    auto exact = std::make_unique<std::uint8_t[]>(length);
    std::copy_n(body.begin(), length, exact.get());
    // The captured replies with elements answer reads by name: the msgId says so, as this
    // driver's does. One without elements confirms a write, sent with the gate's id alone.
    const bool confirmation = body.size() >= 2 && body[1] == 0;
    receive(MSG_RDB_REPLY, confirmation ? FIRST_GATE : byNameMsgId(FIRST_GATE), {});
    applyReply(state(), decodeBsiHeader(state().rxHeader),
               std::span<const std::uint8_t>(exact.get(), length));
  }

  std::vector<Bytes> replies_;
};

TEST_F(CapturedReplies, DecodeIntoValuesMsdsAndVersionWithNothingLeftOver) {
  for (const auto& body : replies_) {
    SCOPED_TRACE(testing::PrintToString(body));
    test::resetStandins();
    unlearn();
    const auto starts = elementStarts(body);
    EXPECT_EQ(starts.back(), body.size()) << "the elements must end where the reply ends";

    decodeExact(body, body.size());

    const std::size_t count = body[1];
    ASSERT_EQ(standin::host::putValues().size(), count);
    for (std::size_t i = 0; i < count; ++i) {
      const GateSlot& g = gate(FIRST_GATE + i);
      wire::Reader element(std::span<const std::uint8_t>(body).subspan(starts[i]));
      const std::uint8_t type = element.u8();
      const std::uint32_t value =
          (type & DT_MASK) == DT_ANALOG ? element.u32() : withLogical(0, element.u8());
      EXPECT_EQ(g.value, value) << "element " << i;
      EXPECT_EQ(g.flags, type | FLAG_HAS_VALUE);
      // (The capture holds signals whose MSD is 0, which the driver cannot tell from "not
      // learnt": those gates go on being read by name.)
      EXPECT_EQ(g.msd, element.u16());
      EXPECT_EQ(g.dbVersion, CAPTURED_DB_VERSION);
      EXPECT_EQ(g.status, GATE_OK);
    }
    // An empty reply answers a write and is no value: its gate, which holds none, stays
    // pending. Otherwise the gate after the last element was not touched.
    EXPECT_EQ(gate(FIRST_GATE + count).status, GATE_PENDING);
    EXPECT_TRUE(logTexts().empty());
  }
}

TEST_F(CapturedReplies, CutAtEveryLengthUseOnlyTheWholeElements) {
  for (const auto& body : replies_) {
    const auto starts = elementStarts(body);
    for (std::size_t length = 0; length < body.size(); ++length) {
      SCOPED_TRACE(testing::PrintToString(body) + " cut at " + std::to_string(length));
      test::resetStandins();
      unlearn();
      decodeExact(body, length);
      std::size_t whole = 0;
      while (whole + 1 < starts.size() && starts[whole + 1] <= length) ++whole;
      ASSERT_EQ(standin::host::putValues().size(), whole);
      EXPECT_EQ(gate(FIRST_GATE + whole).status, GATE_PENDING);
      ASSERT_EQ(logTexts().size(), 1u);
      EXPECT_EQ(logTexts()[0].rfind("DedADO: Reply for gate Id 100 ", 0), 0u) << logTexts()[0];
    }
  }
}

TEST_F(CapturedReplies, CountsBeyondTheDataStopAtItsEnd) {
  for (const auto& body : replies_) {
    for (int count = body[1] + 1; count <= 255; ++count) {
      SCOPED_TRACE(testing::PrintToString(body) + " count " + std::to_string(count));
      test::resetStandins();
      unlearn();
      Bytes claimed = body;
      claimed[1] = static_cast<std::uint8_t>(count);
      decodeExact(claimed, claimed.size());
      ASSERT_EQ(standin::host::putValues().size(), body[1]);
      ASSERT_EQ(logTexts().size(), 1u);
      EXPECT_NE(logTexts()[0].find("ends inside the element of gate Id " +
                                   std::to_string(FIRST_GATE + body[1])),
                std::string::npos)
          << logTexts()[0];
    }
  }
}

}  // namespace
}  // namespace dedado
