// An RTU's answers to reads and writes, byte for byte against expectations written by hand from
// the message layouts (not from the simulator's own encoder).

#include "openbsi/rdb_server.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "support/bytes.h"

namespace dedado::test {
namespace {

using standin::sim::answerRdb;
using standin::sim::RtuConfig;
using standin::sim::Signal;

// Version 2; AI.FLOW.X analog 25.5 (41 CC 00 00) at MSD 0x10 with M and Q set; DI.PUMP.RUN
// logical on at MSD 0x11; AO.SET.PT read-only at 0x12; DO.VALVE.CMD inhibited at 0x13.
RtuConfig plantRtu() {
  RtuConfig rtu;
  rtu.name = "RTU1";
  rtu.address = 7;
  rtu.dbVersion = 2;
  Signal flow;
  flow.name = "AI.FLOW.X";
  flow.msd = 0x10;
  flow.value = 25.5f;
  flow.m = true;
  flow.q = true;
  Signal pump;
  pump.name = "DI.PUMP.RUN";
  pump.msd = 0x11;
  // analog = false makes the pump a logical signal, and its value 1.0 means on.
  pump.analog = false;
  pump.value = 1.0f;
  Signal setpoint;
  setpoint.name = "AO.SET.PT";
  setpoint.msd = 0x12;
  // Read-only: writes to this signal are refused, as the refusal test checks.
  setpoint.readOnly = true;
  Signal valve;
  valve.name = "DO.VALVE.CMD";
  valve.msd = 0x13;
  valve.analog = false;
  // Inhibited: even writes of status bits to this signal are refused.
  valve.inhibited = true;
  rtu.signals = {flow, pump, setpoint, valve};
  return rtu;
}

// One request, the exact reply bytes expected for it, and a description that is printed on
// failure.
struct Exchange {
  const char* what;
  Bytes request;
  Bytes reply;
};

// Each case compares the whole reply to a read. The cases cover reads by MSD and by name, a
// repeated element, unknown elements and a stale database version.
TEST(RdbServer, AnswersReadsWithTheLayoutOfEachFieldSelect) {
  const std::vector<Exchange> cases{
      {"read by MSD: type with M and Q, float; logical type 0 and its byte",
       {0x00, 0x01, 0xC0, 0x02, 0x00, 0xFF, 0x02, 0x10, 0x00, 0x11, 0x00},
       {0x00, 0x02, 0x92, 0x00, 0x00, 0xCC, 0x41, 0x00, 0x01}},
      {"read by name adds MSD and version; names match without regard to case",
       Bytes{0x04, 0x03, 0xD0, 0x01, 0xFF, 0x02} + nameBytes("ai.flow.x") +
           nameBytes("DI.PUMP.RUN"),
       {0x00, 0x02, 0x92, 0x00, 0x00, 0xCC, 0x41, 0x10, 0x00, 0x02, 0x00, 0x00, 0x01, 0x11, 0x00,
        0x02, 0x00}},
      {"elements in request order, the same signal twice",
       Bytes{0x04, 0x03, 0xD0, 0x01, 0x0F, 0x02} + nameBytes("DI.PUMP.RUN") +
           nameBytes("DI.PUMP.RUN"),
       {0x00, 0x02, 0x00, 0x01, 0x11, 0x00, 0x02, 0x00, 0x00, 0x01, 0x11, 0x00, 0x02, 0x00}},
      {"an unknown name: every element gets an error byte",
       Bytes{0x04, 0x03, 0xD0, 0x01, 0xFF, 0x02} + nameBytes("NO.SUCH.TAG") +
           nameBytes("DI.PUMP.RUN"),
       {0x80, 0x02, 0x02, 0x00, 0x00, 0x01, 0x11, 0x00, 0x02, 0x00}},
      {"an unknown MSD",
       {0x00, 0x01, 0xC0, 0x02, 0x00, 0xFF, 0x02, 0x11, 0x00, 0x99, 0x00},
       {0x80, 0x02, 0x00, 0x00, 0x01, 0x03}},
      {"a stale database version fails every element",
       {0x00, 0x01, 0xC0, 0x01, 0x00, 0xFF, 0x02, 0x10, 0x00, 0x11, 0x00},
       {0x80, 0x02, 0x04, 0x04}},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh RTU, so changes made by one case never reach the next.
    auto rtu = plantRtu();
    EXPECT_EQ(answerRdb(rtu, c.request).reply, c.reply) << c.what;
  }
}

TEST(RdbServer, TakesEveryWriteCodeAndAnswersWithAnEmptyReply) {
  // Names the signal a request targets, then gives the request and the type byte and value
  // expected afterwards.
  struct Write {
    std::size_t signal;  // 0 AI.FLOW.X, 1 DI.PUMP.RUN
    Bytes request;
    std::uint8_t typeAfter;  // the signal's type byte afterwards
    float valueAfter;
  };
  // Writes by MSD to AI.FLOW.X (type 0x92 before) and DI.PUMP.RUN (type 0x00, on before).
  auto byMsd = [](std::uint8_t msd, std::uint8_t code) {
    return Bytes{0x80, 0x02, 0x00, 0xFF, 0x01, msd, 0x00, code};
  };
  // Codes 0x01 to 0x08 set and clear the A, C, M and Q bits, as the case comments say, and leave
  // the value alone. M set and Q set leave 0x92 unchanged because both bits are already on.
  const std::vector<Write> cases{
      {0, byMsd(0x10, 0x01), 0xD2, 25.5f},  // A set
      {0, byMsd(0x10, 0x02), 0x92, 25.5f},  // A clear
      {0, byMsd(0x10, 0x03), 0xB2, 25.5f},  // C set
      {0, byMsd(0x10, 0x04), 0x92, 25.5f},  // C clear
      {0, byMsd(0x10, 0x05), 0x92, 25.5f},  // M set (already)
      {0, byMsd(0x10, 0x06), 0x82, 25.5f},  // M clear
      {0, byMsd(0x10, 0x07), 0x92, 25.5f},  // Q set (already)
      {0, byMsd(0x10, 0x08), 0x12, 25.5f},  // Q clear
      {1, byMsd(0x11, 0x0A), 0x00, 0.0f},   // logical off
      {1, byMsd(0x11, 0x09), 0x00, 1.0f},   // logical on
      {0, byMsd(0x10, 0x0B) + Bytes{0x00, 0x00, 0x48, 0x42}, 0x92, 50.0f},
      {0, Bytes{0x84, 0xFF, 0x01} + nameBytes("AI.FLOW.X") + Bytes{0x0B, 0x00, 0x00, 0xCC, 0xC1},
       0x92, -25.5f},
      {1, Bytes{0x84, 0xFF, 0x01} + nameBytes("di.pump.run") + Bytes{0x0A}, 0x00, 0.0f},
  };
  for (const auto& c : cases) {
    auto rtu = plantRtu();
    const auto answer = answerRdb(rtu, c.request);
    // Every accepted write is answered with the same two zero bytes.
    EXPECT_EQ(answer.reply, (Bytes{0x00, 0x00}));
    const auto& signal = rtu.signals[c.signal];
    // On failure the request's last byte is printed. That byte is the write code, except in the
    // cases where a float follows the code.
    EXPECT_EQ(standin::sim::typeByte(signal), c.typeAfter) << int(c.request.back());
    EXPECT_EQ(signal.value, c.valueAfter);
  }
}

TEST(RdbServer, RefusesWritesItCannotTake) {
  // Each refusal is a three-byte reply whose last byte gives the reason. The read-only and
  // inhibited cases share one reason byte.
  const std::vector<Exchange> cases{
      {"read-only: the MI refusal",
       {0x80, 0x02, 0x00, 0xFF, 0x01, 0x12, 0x00, 0x0B, 0, 0, 0, 0},
       {0x80, 0x01, 0x06}},
      {"inhibited: the MI refusal, status bits included",
       {0x80, 0x02, 0x00, 0xFF, 0x01, 0x13, 0x00, 0x05},
       {0x80, 0x01, 0x06}},
      {"unknown name",
       Bytes{0x84, 0xFF, 0x01} + nameBytes("NO.SUCH.TAG") + Bytes{0x09},
       {0x80, 0x01, 0x02}},
      {"unknown MSD", {0x80, 0x02, 0x00, 0xFF, 0x01, 0x77, 0x00, 0x09}, {0x80, 0x01, 0x03}},
      {"stale version", {0x80, 0x01, 0x00, 0xFF, 0x01, 0x10, 0x00, 0x07}, {0x80, 0x01, 0x04}},
      {"analog code to a logical",
       {0x80, 0x02, 0x00, 0xFF, 0x01, 0x11, 0x00, 0x0B, 0, 0, 0, 0},
       {0x80, 0x01, 0x05}},
      {"logical code to an analog",
       {0x80, 0x02, 0x00, 0xFF, 0x01, 0x10, 0x00, 0x09},
       {0x80, 0x01, 0x05}},
      {"unknown write code", {0x80, 0x02, 0x00, 0xFF, 0x01, 0x10, 0x00, 0x0C}, {0x80, 0x01, 0x01}},
  };
  for (const auto& c : cases) {
    auto rtu = plantRtu();
    // A copy of the signals taken beforehand, to show that a refused write changes no signal's
    // value or type byte.
    const auto before = rtu.signals;
    const auto answer = answerRdb(rtu, c.request);
    EXPECT_EQ(answer.reply, c.reply) << c.what;
    // A refusal reports no changed signals.
    EXPECT_TRUE(answer.changed.empty()) << c.what;
    for (std::size_t i = 0; i < before.size(); ++i) {
      EXPECT_EQ(rtu.signals[i].value, before[i].value) << c.what;
      EXPECT_EQ(standin::sim::typeByte(rtu.signals[i]), standin::sim::typeByte(before[i]))
          << c.what;
    }
  }
}

// Every request that cannot be parsed gets the same three bytes, the same reply as an unknown
// write code. This covers an empty request, one cut short, an unknown opcode, a count beyond the
// data and a write with no elements.
TEST(RdbServer, AnswersRequestsItCannotReadWithOneBadRequestError) {
  const std::vector<Exchange> cases{
      {"empty", {}, {}},
      {"unknown opcode", {0x42, 0x01}, {}},
      {"header cut short", {0x00, 0x01, 0xC0, 0x02}, {}},
      {"count beyond the MSDs", {0x00, 0x01, 0xC0, 0x02, 0x00, 0xFF, 0x03, 0x10, 0x00}, {}},
      {"unterminated name", {0x04, 0x03, 0xD0, 0x01, 0xFF, 0x01, 'A', 'I', '.'}, {}},
      {"write value cut short", {0x80, 0x02, 0x00, 0xFF, 0x01, 0x10, 0x00, 0x0B, 0x00}, {}},
      {"write without elements", {0x80, 0x02, 0x00, 0xFF, 0x00}, {}},
  };
  for (const auto& c : cases) {
    auto rtu = plantRtu();
    EXPECT_EQ(answerRdb(rtu, c.request).reply, (Bytes{0x80, 0x01, 0x01})) << c.what;
  }
}

TEST(RdbServer, AReplyListsOnlyTheElementsThatFitIn256Bytes) {
  auto rtu = plantRtu();
  // A read by name of 40 copies of the same analog signal, where each element of the reply takes 9
  // bytes.
  Bytes request{0x04, 0x03, 0xD0, 0x01, 0xFF, 40};
  for (int i = 0; i < 40; ++i) request = request + nameBytes("AI.FLOW.X");
  const auto reply = answerRdb(rtu, request).reply;
  // 2 bytes before the elements, 9 bytes each: 28 fit.
  EXPECT_EQ(reply[1], 28);
  EXPECT_EQ(reply.size(), 2u + 28u * 9u);
}

}  // namespace
}  // namespace dedado::test
