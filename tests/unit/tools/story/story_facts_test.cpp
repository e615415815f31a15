// What the story reads from facts rather than from the driver's words: the elements a reply
// refuses, walked as the driver walks them, and the RTU a driver line names, known from what was
// going on and said only where the line names it.

#include <gtest/gtest.h>

#include <array>

#include "plant/plant.h"
#include "story/narrator.h"
#include "story/reply_facts.h"
#include "support/bytes.h"

namespace dedado::tools {
namespace {

using test::Bytes;
using test::hex;

// The reply as the driver's receive buffer holds it: the message, then the 0xFF fill.
Bytes received(const Bytes& message) {
  Bytes body(256, 0xFF);
  std::copy(message.begin(), message.end(), body.begin());
  return body;
}

// The codes of the refused elements of a reply to gate 10, whose RTU's gates follow one another.
std::vector<std::uint8_t> codes(std::span<const std::uint8_t> body, bool carryMsd) {
  std::vector<std::uint8_t> found;
  const ReplyQuestions ask{carryMsd, [](std::uint16_t gate) { return std::uint16_t(gate + 1); }};
  for (const auto& refused : refusalsInReply(body, 10, ask)) found.push_back(refused.code);
  return found;
}

TEST(ReplyFacts, TheRefusedElementsOfAReplyInTheOrderTheDriverMeetsThem) {
  struct Case {
    const char* what;
    Bytes message;
    bool carryMsd;
    std::vector<std::uint8_t> codes;
  };
  const Case cases[] = {
      {"a write confirmed", hex("80 00"), false, {}},
      {"a written value refused: inhibited", hex("80 01 06"), false, {6}},
      {"values by MSD, without error bytes", hex("00 02 02 00 00 80 3F 00 01"), false, {}},
      {"three by MSD, the middle one refused",
       hex("80 03 00 02 00 00 80 3F 04 00 00 01"),
       false,
       {4}},
      {"refused after an element that carries its MSD",
       hex("80 02 00 02 00 00 80 3F 10 00 0D 00 03"),
       true,
       {3}},
      // Read as if it carried no MSD, the second element would start inside the first.
      {"the same reply, its MSD not expected",
       hex("80 02 00 02 00 00 80 3F 10 00 0D 00 03"),
       false,
       {0x10}},
      {"every element refused", hex("80 03 04 04 02"), false, {4, 4, 2}},
      {"a data type that ends the reply", hex("80 02 00 01 04"), false, {}},
      {"a string, not supported: the rest unread", hex("80 02 00 03 05"), false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(codes(received(c.message), c.carryMsd), c.codes);
  }
  // A count larger than the elements sent runs on into the fill, where every error byte is 0xFF:
  // the driver reads those as refused too, and so does the story, never past the buffer.
  EXPECT_EQ(codes(received(hex("80 05 00 02 00 00 80 3F")), false),
            (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_TRUE(codes({}, false).empty());
  const Bytes cut = hex("80 03 04");
  EXPECT_EQ(codes(cut, false), std::vector<std::uint8_t>{4}) << "cut: no more";

  // Each refusal names its gate: the first the request's, each further one the next of its RTU;
  // where the RTU has no next gate, the driver reads no further, nor does the story.
  const ReplyQuestions byMsd{false, [](std::uint16_t gate) {
                               return gate == 10 ? std::uint16_t{14} : std::uint16_t{0xFFFF};
                             }};
  const auto refused = refusalsInReply(received(hex("80 03 04 03 02")), 10, byMsd);
  ASSERT_EQ(refused.size(), 2u);
  EXPECT_EQ(refused[0].gate, 10);
  EXPECT_EQ(refused[0].code, 4);
  EXPECT_EQ(refused[1].gate, 14);
  EXPECT_EQ(refused[1].code, 3);
}

TEST(Narrator, ADriverLineNamesItsRtuOnlyWhereItSaysItsNumber) {
  standin::plant::Plant plant;
  plant.rtus.push_back(
      {.name = "TK3", .address = 12, .dbVersion = 1, .signals = {}, .options = {}});
  const RunFacts facts(plant, 1000);
  const Narrator narrator(facts, false, true);
  struct Case {
    const char* line;
    std::optional<std::string> note;
  };
  const Case cases[] = {
      {"DedADO: Got Comm Error for RTU 12", "RTU 12 (TK3)"},
      {"DedADO: Sent RBE Init Request to RTU C",
       "RTU 12 (TK3); the driver writes this address in hexadecimal"},
      {"DedADO: Got 2 RBE elements from Rtu C,Type=2",
       "RTU 12 (TK3); the driver writes this address in hexadecimal"},
      {"DedADO: Got response to INIT_REQ from RBE", std::nullopt},
      {"DedADO: Support RBE handler, SCAN RATE=12 sec", std::nullopt},  // a number, not the RTU's
      {"DedADO: Got Comm Error for RTU 121", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(narrator.rtuNote(c.line, 12), c.note);
  }
}

}  // namespace
}  // namespace dedado::tools
