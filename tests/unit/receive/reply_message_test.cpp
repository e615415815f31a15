// The reply's parse step on bare bytes: which elements it hands over, with what, and where and
// why it stops, with the walk's two questions answered by the test.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "receive/reply_message.h"
#include "support/bytes.h"

namespace dedado {
namespace {

using test::Bytes;
using test::operator+;

// Gates 5, 8 and 9 in turn; the gates in `learning` are asked for by name.
class ScriptedWalk {
 public:
  // The set is taken by value and moved in, so each walk keeps its own list of the gates whose
  // elements carry MSD and version.
  explicit ScriptedWalk(std::set<std::uint16_t> learning) : learning_(std::move(learning)) {}

  bool learns(std::uint16_t gateId) { return learning_.contains(gateId); }
  // Any gate other than 5 and 8 gets 0xFFFF, meaning no next gate; a reply with a fourth element
  // therefore ends at gate 9 with NO_NEXT_GATE.
  std::uint16_t nextGate(std::uint16_t gateId) {
    const auto it = next_.find(gateId);
    return it == next_.end() ? std::uint16_t{0xFFFF} : it->second;
  }
  // Keeps every element it is handed, in order, so a test can index them as the body lays them
  // out.
  void onReplyElement(const ReplyElement& element) { elements.push_back(element); }

  std::vector<ReplyElement> elements;

 private:
  std::set<std::uint16_t> learning_;
  // The ids jump 5, 8, 9 so that a parse counting up from the first id, instead of asking
  // nextGate, would fail these tests.
  std::map<std::uint16_t, std::uint16_t> next_{{5, 8}, {8, 9}};
};

struct Parsed {
  ReplyElementsParsed result;
  std::vector<ReplyElement> elements;
};

// Every parse here starts at gate 5 and uses one ScriptedWalk both to answer learns and nextGate
// and to receive the elements. Every body passed in holds at least the 2 head bytes.
Parsed parse(const Bytes& body, std::set<std::uint16_t> learning = {}) {
  const auto head = readReplyHead(body);
  EXPECT_TRUE(head.has_value());
  ScriptedWalk walk(std::move(learning));
  Parsed parsed{parseReplyElements(body, *head, 5, walk, walk), {}};
  parsed.elements = walk.elements;
  return parsed;
}

TEST(ReplyMessage, TheHeadOpensEveryReply) {
  // The head is a flag byte and a count. 0x80 in the flag byte puts an error byte before each
  // element, and firstError is the third byte, read only when that flag is set and the byte
  // exists.
  EXPECT_FALSE(readReplyHead(Bytes{0x80}).has_value()) << "shorter than 2 bytes";
  const auto empty = readReplyHead(Bytes{0x00, 0x00});
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->count, 0);
  EXPECT_FALSE(empty->errorBytes());
  EXPECT_FALSE(empty->firstError);
  const auto refusal = readReplyHead(Bytes{0x80, 0x01, REPLY_ERR_MI});
  ASSERT_TRUE(refusal);
  EXPECT_TRUE(refusal->errorBytes());
  EXPECT_EQ(refusal->firstError, REPLY_ERR_MI);
  EXPECT_FALSE(readReplyHead(Bytes{0x80, 0x01})->firstError) << "no byte for it";
  // Without the flag, 0x06 is the first element's type, not an error.
  EXPECT_FALSE(readReplyHead(Bytes{0x00, 0x01, 0x06})->firstError) << "no error bytes";
}

TEST(ReplyMessage, ElementsFollowTheWalkAndCarryMsdAndVersionWhereTheGateLearns) {
  // Gate 5 analog 2.5 by MSD, gate 8 refused (code 3), gate 9 logical on, learning MSD 0x0123
  // of version 0x0402.
  const Bytes body = Bytes{0x80, 0x03, 0x00, 0x82} + test::floatBytes(2.5F) +
                     Bytes{0x03, 0x00, 0x10, 0x01, 0x23, 0x01, 0x02, 0x04};
  // Trace: the head is 0x80 0x03. Gate 5 takes error 0x00, type 0x82 and four value bytes. Gate
  // 8's nonzero error 0x03 is its whole element. Gate 9 takes error 0x00, type 0x10 and value
  // 0x01, then MSD 0x23 0x01 and version 0x02 0x04, low byte first, since only gate 9 learns.
  const Parsed p = parse(body, {9});
  EXPECT_EQ(p.result.end, ReplyEnd::ALL);
  EXPECT_EQ(p.result.delivered, 3);
  ASSERT_EQ(p.elements.size(), 3u);
  EXPECT_EQ(p.elements[0].gateId, 5);
  EXPECT_EQ(p.elements[0].type, 0x82);
  // 2.5 is handed over as its float bit pattern, unconverted.
  EXPECT_EQ(p.elements[0].raw, 0x40200000u);
  EXPECT_FALSE(p.elements[0].learnt);
  EXPECT_EQ(p.elements[1].gateId, 8);
  EXPECT_EQ(p.elements[1].error, 3);
  EXPECT_EQ(p.elements[2].gateId, 9);
  EXPECT_EQ(p.elements[2].type, 0x10);
  EXPECT_EQ(p.elements[2].raw, 1u);
  ASSERT_TRUE(p.elements[2].learnt);
  EXPECT_EQ(p.elements[2].learnt->msd, 0x0123);
  EXPECT_EQ(p.elements[2].learnt->dbVersion, 0x0402);
}

// Where a reply ends early, and what the parse says of it; the elements before stand.
TEST(ReplyMessage, ARejectedTypeACutAndAMissingGateEndTheReply) {
  // lastGate is the gate whose element stopped the parse. left counts the elements never handed
  // over, the head's count minus delivered: 3 - 1 = 2 in the illegal type case.
  struct Case {
    const char* name;
    Bytes body;
    std::set<std::uint16_t> learning;
    ReplyEnd end;
    std::uint8_t delivered;
    std::uint16_t lastGate;
    std::uint8_t left;
    std::uint8_t rejectedType;
  };
  // Gate 5's element: analog 1.0.
  const Bytes first = Bytes{0x02} + test::floatBytes(1.0F);
  const Case cases[] = {
      {"illegal data type",
       Bytes{0x00, 0x03} + first + Bytes{0x01, 0x00},
       {},
       ReplyEnd::REJECTED,
       1,
       8,
       2,
       DT_ILLEGAL},
      {"string",
       Bytes{0x00, 0x02} + first + Bytes{0x03},
       {},
       ReplyEnd::REJECTED,
       1,
       8,
       1,
       DT_STRING},
      {"value cut",
       Bytes{0x00, 0x02} + first + Bytes{0x02, 0x00, 0x00},
       {},
       ReplyEnd::CUT,
       1,
       8,
       1,
       0},
      {"the MSD of a learning gate cut",
       Bytes{0x00, 0x02} + first + Bytes{0x00, 0x01},
       {8},
       ReplyEnd::CUT,
       1,
       8,
       1,
       0},
      {"error byte cut", Bytes{0x80, 0x02, 0x00} + first, {}, ReplyEnd::CUT, 1, 8, 1, 0},
      {"type byte cut",
       Bytes{0x80, 0x02, 0x00} + first + Bytes{0x00},
       {},
       ReplyEnd::CUT,
       1,
       8,
       1,
       0},
      {"no gate after gate 9",
       Bytes{0x00, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01},
       {},
       ReplyEnd::NO_NEXT_GATE,
       3,
       0,
       0,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Parsed p = parse(c.body, c.learning);
    EXPECT_EQ(p.result.end, c.end);
    EXPECT_EQ(p.result.delivered, c.delivered);
    EXPECT_EQ(p.elements.size(), c.delivered);
    // The NO_NEXT_GATE case leaves lastGate and left at zero in the table, so they are checked
    // only where the parse stopped inside an element.
    if (c.end == ReplyEnd::REJECTED || c.end == ReplyEnd::CUT) {
      EXPECT_EQ(p.result.lastGate, c.lastGate);
      EXPECT_EQ(p.result.left, c.left);
    }
    if (c.end == ReplyEnd::REJECTED) {
      EXPECT_EQ(p.result.rejectedType, c.rejectedType);
    }
  }
}

}  // namespace
}  // namespace dedado
