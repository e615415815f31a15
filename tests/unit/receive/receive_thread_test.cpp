// The receive loop run on the test's own thread against the scripted stand-ins: its start steps,
// its handling of every receive result, the dispatcher and its shutdown.

#include <gtest/gtest.h>

#include <cstring>

#include "outside/openbsi.h"
#include "receive/dispatch.h"
#include "receive/receive_thread.h"
#include "receive_fixture.h"
#include "wire/bsi_header.h"

namespace dedado {
namespace {

using Bytes = std::vector<std::uint8_t>;

class ReceiveLoop : public test::ReceiveTest {
 protected:
  // Runs the thread body until the host's wait has answered `passes` times with 1.
  void runPasses(std::uint64_t passes) {
    standin::host::stopAfterWaits(passes);
    state().receiveRunning.store(1);
    receiveThread(state());
  }

  static void queueResult(std::int32_t result, std::uint16_t msgId = 0,
                          std::uint16_t rtuAddress = 0) {
    bsi()->queueReceive({result, standin::bsi::receivedHeader(0, msgId, rtuAddress), {}});
  }

  // The log between the thread's start lines and its shutdown line.
  static std::vector<std::string> loopLog() {
    auto texts = logTexts();
    EXPECT_GE(texts.size(), 2u);
    EXPECT_EQ(texts.front(), "DedADO: Start Receive Thread");
    EXPECT_EQ(texts.back(), "DedADO: ShutDown Receive thread");
    return {texts.begin() + 1, texts.end() - 1};
  }
};

struct StartCase {
  const char* name;
  std::uint8_t alarmsOn;
  std::uint8_t rbeOn;
  std::int32_t registration;
  std::int32_t routeAlarms;
  std::int32_t routeRbe;
  std::vector<std::int32_t> routeArguments;
  std::vector<std::string> lines;  // between the first line and the shutdown line
};

// Test names show the case's name, not its bytes.
void PrintTo(const StartCase& c, std::ostream* os) {
  *os << c.name;
}

class ReceiveStart : public ReceiveLoop, public ::testing::WithParamInterface<StartCase> {};

TEST_P(ReceiveStart, RegistersAndAsksForTheRoutingTheConfigurationSwitchedOn) {
  const auto& c = GetParam();
  state().alarmsOn = c.alarmsOn;
  state().rbeOn = c.rbeOn;
  bsi()->queueRegisterResults({c.registration});
  bsi()->setRouteResults(c.routeAlarms, c.routeRbe);

  runPasses(0);

  const auto registrations = standin::bsi::registrations();
  ASSERT_EQ(registrations.size(), 1u);
  EXPECT_EQ(registrations[0].name, "QELVAN");
  EXPECT_EQ(registrations[0].arg1, -1);
  EXPECT_EQ(registrations[0].arg2, 64);
  EXPECT_EQ(registrations[0].arg3, 100);
  EXPECT_EQ(standin::bsi::routeArguments(), c.routeArguments);
  EXPECT_EQ(standin::bsi::counts().routeAlarms, c.alarmsOn);
  EXPECT_EQ(standin::bsi::counts().routeRbe, c.rbeOn);
  EXPECT_EQ(loopLog(), c.lines);
  EXPECT_EQ(pauseDurations(), std::vector<std::uint32_t>{1000});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReceiveStart,
    ::testing::Values(
        StartCase{"NothingRouted", 0, 0, 1, 1, 1, {}, {}},
        StartCase{"AlarmsAndRbe", 1, 1, 1, 1, 1, {1, 1}, {}},
        StartCase{"RoutingRefused",
                  1,
                  1,
                  5,
                  0,
                  -3,
                  {1, 1},
                  {"DedADO: Can not initialize the Alarm handler !!!",
                   "DedADO: Can not initialize the RBE handler !!!"}},
        StartCase{"RegistrationFailedRoutingStillAsked",
                  0,
                  1,
                  -2,
                  1,
                  1,
                  {1},
                  {"DedADO: Can not ReRegistered to BSI(-2)"}},
        StartCase{
            "RegistrationZero", 1, 0, 0, 1, 1, {1}, {"DedADO: Can not ReRegistered to BSI(0)"}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ReceiveLoop, ShutsDownWhenTheHostsWaitReportsZero) {
  state().clientId = 12;
  runPasses(3);
  EXPECT_EQ(standin::host::waitCalls(), 4u);
  EXPECT_EQ(standin::bsi::counts().receive, 3u);
  EXPECT_EQ(standin::bsi::counts().unregister, 1u);
  EXPECT_EQ(standin::host::clientsRemoved(), std::vector<std::uint8_t>{12});
  EXPECT_EQ(loopLog(), std::vector<std::string>{});
  EXPECT_EQ(state().receiveRunning.load(), 0);
}

// The host's wait counts by its low 16 bits: upper bits set by the host neither keep the loop
// going nor end it.
TEST_F(ReceiveLoop, TheHostsWaitCountsByItsLow16Bits) {
  state().clientId = 12;
  standin::host::queueWaitResults({0x10001, 0x7FFF0000});
  state().receiveRunning.store(1);
  receiveThread(state());
  EXPECT_EQ(standin::host::waitCalls(), 2u);
  EXPECT_EQ(standin::bsi::counts().receive, 1u);
  for (const auto& call : standin::host::waitArguments()) {
    EXPECT_EQ(call.clientId, 12);
    EXPECT_EQ(call.one, 1);
  }
  EXPECT_EQ(standin::host::clientsRemoved(), std::vector<std::uint8_t>{12});
}

// A message has no length of its own: each receive starts from a buffer of fill bytes, so that a
// short message is followed by bytes the decoders reject, not by the rest of an earlier one.
TEST_F(ReceiveLoop, EachReceiveStartsFromFillBytes) {
  std::memset(state().rxData, 0x02, sizeof state().rxData);  // an earlier, longer message
  bsi()->queueMessage(0x1234, 0, 7, {0xAB, 0xCD});
  runPasses(1);
  EXPECT_EQ(state().rxData[0], 0xAB);
  EXPECT_EQ(state().rxData[1], 0xCD);
  for (std::size_t i = 2; i < RX_DATA_SIZE; ++i) ASSERT_EQ(state().rxData[i], RX_FILL) << i;
}

TEST_F(ReceiveLoop, EveryReceiveResult) {
  bindGates(31, {17});
  gate(17).status = GATE_OK;
  gate(18).status = GATE_OK;
  queueResult(0);                                   // failed: no window message taken, 8 ms
  queueResult(bsi::RX_EMPTY);                       // pause 8 ms
  queueResult(bsi::RX_TIMEOUT, 17);                 // gate 17 pending
  queueResult(bsi::RX_TIMEOUT, 0xFFFF);             // logged, no gate
  queueResult(bsi::RX_COMM_ERROR, 0xFFFF, 44);      // logged, nothing reported
  queueResult(-999);                                // failed: pause 8 ms
  bsi()->queueMessage(MSG_BSI_SHUTDOWN, 0, 0, {});  // logged, the loop goes on
  runPasses(8);                                     // the 8th pass finds nothing

  EXPECT_EQ(loopLog(), (std::vector<std::string>{
                           "DedADO: BSIReceiveData failed (0)",
                           "DedADO: Time Out for gate Id 17",
                           "DedADO: Time Out for gate Id 65535",
                           "DedADO: Got Comm Error for msg_id 65535 (no gate), RTU 44 in header",
                           "DedADO: BSIReceiveData failed (-999)",
                           "DedADO: OpenBSI Shutdown",
                       }));
  EXPECT_EQ(gate(17).status, GATE_PENDING);
  EXPECT_EQ(gate(18).status, GATE_OK);
  EXPECT_TRUE(standin::host::commStatusReports().empty());
  // The start pause, then 8 ms after each empty and each failed receive (so that a receive call
  // that keeps failing cannot make the thread spin), and after nothing else.
  EXPECT_EQ(pauseDurations(), (std::vector<std::uint32_t>{1000, 8, 8, 8, 8}));
  // One window message is taken after every result but 0.
  EXPECT_EQ(standin::windows::peekCalls().size(), 7u);
  for (const auto& peek : standin::windows::peekCalls()) {
    EXPECT_EQ(peek.first, 0u);
    EXPECT_EQ(peek.last, 0u);
    EXPECT_EQ(peek.remove, 1u);
  }
  const auto lengths = standin::bsi::receiveHeaderLengths();
  EXPECT_EQ(lengths, std::vector<std::uint16_t>(8, 20));
  EXPECT_EQ(standin::bsi::receiveSizes(), std::vector<std::int32_t>(8, 256));
}

// A failed receive: the window message taken first, then the line, then the pause.
TEST_F(ReceiveLoop, AFailedReceiveTakesAWindowMessageLogsAndThenPauses) {
  queueResult(-999);
  std::vector<std::pair<std::size_t, std::size_t>> atPauses;  // (log lines, window messages)
  standin::clock::setPauseHook([&](std::uint32_t, std::size_t) {
    atPauses.emplace_back(standin::host::log().size(), standin::windows::peekCalls().size());
  });
  runPasses(1);
  // The start pause (the start line logged), then the failed receive's pause.
  ASSERT_EQ(atPauses.size(), 2u);
  EXPECT_EQ(atPauses[1], (std::pair<std::size_t, std::size_t>{2, 1}));
  EXPECT_EQ(logTexts()[1], "DedADO: BSIReceiveData failed (-999)");
}

TEST_F(ReceiveLoop, CommErrorForAGateReportsItsRtuAndMarksIt) {
  bindGates(31, {17});
  gate(17).status = GATE_OK;
  queueResult(bsi::RX_COMM_ERROR, 17, 99);  // the gate's RTU counts, not the header's
  runPasses(1);
  EXPECT_EQ(loopLog(), std::vector<std::string>{"DedADO: Got Comm Error for RTU 31"});
  const auto reports = standin::host::commStatusReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].clientId, 4);
  EXPECT_EQ(reports[0].driverNo, 9);
  EXPECT_EQ(reports[0].rtuAddress, 31);
  EXPECT_EQ(reports[0].arg4, 1);
  EXPECT_EQ(reports[0].arg5, 1);
  EXPECT_EQ(gate(17).status, GATE_COMM_ERROR);
}

TEST_F(ReceiveLoop, AReplyReachesTheGateTable) {
  bindGates(31, {17}, 0x40);
  bsi()->queueMessage(MSG_RDB_REPLY, 17, 31, {0x00, 0x01, 0x00, 0x01});
  runPasses(1);
  EXPECT_EQ(gate(17).status, GATE_OK);
  EXPECT_EQ(logicalOf(gate(17).value), 1);
  EXPECT_EQ(putGateIds(), std::vector<std::int32_t>{17});
}

struct DispatchCase {
  const char* name;
  std::uint16_t msgType;
  std::vector<std::string> lines;
  std::uint64_t throttles;
};

// Test names show the case's name, not its bytes.
void PrintTo(const DispatchCase& c, std::ostream* os) {
  *os << c.name;
}

class Dispatch : public test::ReceiveTest, public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(Dispatch, ChoosesByMessageType) {
  const auto& c = GetParam();
  // An alarm message carrying an RER code instead of records; for the others a body that their
  // decoders refuse (an unknown RBE function code, a reply element of a rejected type).
  receive(c.msgType, 5, {0x01, 0x2A}, 21);
  handleReceiveResult(state(), bsi::RX_MESSAGE);
  EXPECT_EQ(logTexts(), c.lines);
  EXPECT_EQ(standin::bsi::counts().alarmThrottle, c.throttles);
  EXPECT_TRUE(standin::host::putValues().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Dispatch,
    ::testing::Values(
        DispatchCase{"Alarm", MSG_ALARM, {"DedADO: Got RER 2A for Alarm msg"}, 1},
        DispatchCase{"Rbe", MSG_RBE, {"DedADO: Got Invalid FC(1) for RBE"}, 0},
        DispatchCase{"Shutdown", MSG_BSI_SHUTDOWN, {"DedADO: OpenBSI Shutdown"}, 0},
        DispatchCase{"TimeSync", MSG_TIMESYNC_DONE, {"DedADO: Time sync force success!"}, 0},
        DispatchCase{"Unknown", 0x1234, {"DedADO: Got Illegal Msg Type (1234)"}, 0},
        DispatchCase{"Reply", MSG_RDB_REPLY, {"VirURO: Got String Type - Not Supported"}, 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ReceiveLoop, CountLinesOfAlarmAndRbeMessagesAreDetailTraces) {
  bsi()->queueMessage(MSG_ALARM, 0, 21, {0x00, 0x00});
  bsi()->queueMessage(MSG_RBE, 0xFFFF, 21, {0x85, 0x00, 21, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0});
  runPasses(2);
  const auto lines = standin::host::log();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1].level, 8);
  EXPECT_EQ(lines[2].level, 8);
  EXPECT_EQ(lines[0].level, 32);
  EXPECT_EQ(lines[3].level, 32);
}

}  // namespace
}  // namespace dedado
