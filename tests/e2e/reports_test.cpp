// Alarms and reports by exception through the built module, loaded the way a host loads it,
// against the simulated Network 3000 on the test clock. "dedADO.int" in the test's own directory
// switches them on. The alarms' RTU time stamps reach the host as seconds and milliseconds of
// local time: CTest runs these with TZ=UTC0, so the host's seconds are those of the RTU's clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <ranges>
#include <string>
#include <vector>

#include "openbsi/network.h"
#include "support/bytes.h"
#include "support/module_host.h"

namespace dedado {
namespace {

using standin::sim::CivilTime;
using standin::sim::Malformed;
using standin::sim::Network;
using standin::sim::RtuConfig;
using standin::sim::RtuOptions;
using standin::sim::ScenarioEvent;
using standin::sim::Signal;
using test::toHex;
using test::u16At;

constexpr std::int32_t FLOW = 17;    // RTU1:AI.FLOW.X, analog, alarms outside 10 to 50
constexpr std::int32_t PUMP = 18;    // RTU1:DI.PUMP.RUN, logical, an alarm at every change
constexpr std::int32_t TEMP = 19;    // RTU1:AI.TEMP.X, analog, no alarms
constexpr std::int32_t FLOW_Q = 20;  // the Q bit of the flow
constexpr std::int32_t LEVEL = 30;   // R2:AI.LEVEL.X, an RTU with a 2-character name
constexpr std::int32_t WFLOW = 40;   // WELL:W1.FLOW.PV, analog, an alarm below 200
constexpr std::int32_t WSHUT = 41;   // WELL:W1.SHUT.ST, logical, an alarm at every change

constexpr std::uint16_t RTU1_ADDRESS = 7;
constexpr std::uint16_t WELL_ADDRESS = 21;

constexpr std::uint8_t FUNCTION_RBE = 0xA2;  // header function of the driver's RBE messages
constexpr std::uint16_t TYPE_RBE = 0xFEF2;   // header message type of the RTUs' RBE messages
constexpr std::uint8_t RBE_REPORT = 0x85;
constexpr std::uint8_t RBE_ACK = 0x08;
constexpr std::uint8_t RBE_INIT = 0x03;

const std::vector<test::GateSpec> GATES = {
    {FLOW, "RTU1:AI.FLOW.X", GATE_ANALOG},   {PUMP, "RTU1:DI.PUMP.RUN", GATE_LOGICAL},
    {TEMP, "RTU1:AI.TEMP.X", GATE_ANALOG},   {FLOW_Q, "!QRTU1:AI.FLOW.X", GATE_LOGICAL},
    {LEVEL, "R2:AI.LEVEL.X", GATE_ANALOG},   {WFLOW, "WELL:W1.FLOW.PV", GATE_ANALOG},
    {WSHUT, "WELL:W1.SHUT.ST", GATE_LOGICAL}};

Signal analog(const char* name, std::uint16_t msd, float value) {
  Signal s;
  s.name = name;
  s.msd = msd;
  s.value = value;
  return s;
}

Signal logical(const char* name, std::uint16_t msd, bool on) {
  Signal s;
  s.name = name;
  s.msd = msd;
  s.analog = false;
  s.value = on ? 1.0F : 0.0F;
  s.alarmOnChange = true;
  return s;
}

RtuConfig rtu1(const RtuOptions& options) {
  RtuConfig rtu;
  rtu.name = "RTU1";
  rtu.address = RTU1_ADDRESS;
  rtu.dbVersion = 0x7724;
  rtu.signals = {analog("AI.FLOW.X", 0x0106, 25.5F), logical("DI.PUMP.RUN", 0x0201, true),
                 analog("AI.TEMP.X", 0x0107, 60.0F)};
  rtu.signals[0].lowLimit = 10.0F;
  rtu.signals[0].highLimit = 50.0F;
  rtu.options = options;
  return rtu;
}

RtuConfig r2(const RtuOptions& options) {
  RtuConfig rtu;
  rtu.name = "R2";
  rtu.address = 9;
  rtu.dbVersion = 3;
  rtu.signals = {analog("AI.LEVEL.X", 0x0010, 3.0F)};
  rtu.options = options;
  return rtu;
}

RtuConfig well(const RtuOptions& options) {
  RtuConfig rtu;
  rtu.name = "WELL";
  rtu.address = WELL_ADDRESS;
  rtu.dbVersion = 2;
  rtu.signals = {analog("W1.FLOW.PV", 0x0200, 1250.0F), logical("W1.SHUT.ST", 0x0210, false)};
  rtu.signals[0].lowLimit = 200.0F;
  rtu.options = options;
  return rtu;
}

// One message the driver sent to an RTU about reports by exception.
struct RbeSend {
  std::uint16_t rtuAddress;
  std::uint16_t msgId;
  std::uint16_t replyExpected;
  std::vector<std::uint8_t> data;

  bool isAck() const { return !data.empty() && data[0] == RBE_ACK; }
  bool isInit(std::uint8_t mode) const {
    return data.size() == 9 && data[0] == RBE_INIT && data[5] == mode;
  }
};

std::vector<std::uint8_t> initData(std::uint16_t rate, std::uint8_t mode) {
  return {RBE_INIT,
          0x01,
          static_cast<std::uint8_t>(rate & 0xFF),
          static_cast<std::uint8_t>(rate >> 8),
          0x01,
          mode,
          0x00,
          0x00,
          0x03};
}

// Whether two host values are the same, a NaN matching a NaN.
bool sameValue(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || a == b;
}

class Reports : public test::ModuleHostTest {
 protected:
  void SetUp() override {
    ModuleHostTest::SetUp();
    const char* tz = std::getenv("TZ");
    ASSERT_TRUE(tz != nullptr && std::string(tz) == "UTC0") << "CTest runs these with TZ=UTC0";
    // Built after the stand-ins' reset, so that the RTUs' scans start at virtual time 0.
    network_ = std::make_shared<Network>();
    standin::bsi::setBackend(network_);
    defineGates(GATES);
  }

  // Writes the configuration file, builds the plant with the options the test chose, starts an
  // instance and compiles every gate.
  void start(const char* configuration) {
    std::ofstream("dedADO.int") << configuration;
    network_->addRtu(rtu1(rtu1Options_));
    network_->addRtu(r2(r2Options_));
    network_->addRtu(well(wellOptions_));
    startAndCompile();
    // The bit gate's compile looks its plain gate up: what follows is the receive path's.
    lookupsAtStart_ = standin::host::addressLookups().size();
  }

  // The texts the driver asked the host to find a gate by since start-up.
  std::vector<std::string> lookupsSinceStart() {
    std::vector<std::string> texts;
    const auto lookups = standin::host::addressLookups();
    for (std::size_t i = lookupsAtStart_; i < lookups.size(); ++i) texts.push_back(lookups[i].text);
    return texts;
  }

  static std::vector<RbeSend> rbeSends() {
    std::vector<RbeSend> sends;
    for (const auto& it : standin::bsi::sent()) {
      if (it.function() != FUNCTION_RBE) continue;
      sends.push_back(
          {it.rtuAddress(), it.msgId(), u16At({it.header.begin(), it.header.end()}, 11), it.data});
    }
    return sends;
  }
  // The RBE messages the driver sent, one letter each: 'A' an acknowledgement, '2' a full init
  // request, '1' a refresh init request.
  static std::string rbeTrace() {
    std::string trace;
    for (const auto& send : rbeSends()) {
      trace += send.isAck() ? 'A' : send.isInit(2) ? '2' : send.isInit(1) ? '1' : '?';
    }
    return trace;
  }
  static std::size_t acksSent() {
    const auto sends = rbeSends();
    return static_cast<std::size_t>(std::ranges::count_if(sends, &RbeSend::isAck));
  }

  // The report bodies the network delivered, in order.
  std::vector<standin::sim::Delivery> reportsDelivered() {
    std::vector<standin::sim::Delivery> reports;
    for (auto& delivery : network_->deliveries()) {
      const auto& m = delivery.message;
      if (u16At({m.header.begin(), m.header.end()}, 8) == TYPE_RBE && !m.data.empty() &&
          m.data[0] == RBE_REPORT) {
        reports.push_back(std::move(delivery));
      }
    }
    return reports;
  }

  // The RTU's clock reading in a report (bytes 6 to 10), as milliseconds since its midnight.
  static std::uint64_t reportClock(const std::vector<std::uint8_t>& body) {
    return std::uint64_t{u16At(body, 8)} * 4000 + std::uint64_t{body[10]} * 20;
  }

  std::shared_ptr<Network> network_;
  RtuOptions rtu1Options_;
  RtuOptions r2Options_;
  RtuOptions wellOptions_;
  std::size_t lookupsAtStart_ = 0;
};

// 23:59:50 on the leap day of 2024: the alarms fall on both sides of midnight.
constexpr CivilTime RTU_CLOCK_START{2024, 2, 29, 23, 59, 50};
constexpr std::int32_t MARCH_1_2024 = 1709251200;  // 00:00:00 UTC

TEST_F(Reports, AlarmsReachTheHostWithTheRtusTimeStampsUnlessUntimed) {
  wellOptions_.alarmUntimed = true;
  wellOptions_.alarmStatus = false;
  network_->setStartTime(RTU_CLOCK_START);
  start("ALARM = ON\n");
  // The flow is questionable when it alarms: the status byte carries Q to the gate.
  ASSERT_TRUE(network_->setBits("RTU1", "AI.FLOW.X", "Q"));

  struct Case {
    const char* what;
    std::uint64_t at;  // virtual ms; the RTU's clock started at 23:59:50
    const char* rtu;
    const char* signal;
    float value;
    std::int32_t gate;
    std::int32_t hostTime;  // 0: untimed
    std::uint16_t milliseconds;
    const char* countLine;
    const char* alarmLine;  // nullptr: none for this gate
  };
  const Case cases[] = {
      {"analog, above its high limit", 7460, "RTU1", "AI.FLOW.X", 55.0F, FLOW, MARCH_1_2024 - 3,
       460, "DedADO : Got 1 Alarms from RTU 7",
       "DedADO: Got Alarm(gId=17),TS=29-2-24,23:59:57,460"},
      {"logical, switched off", 12740, "RTU1", "DI.PUMP.RUN", 0.0F, PUMP, MARCH_1_2024 + 2, 740,
       "DedADO : Got 1 Alarms from RTU 7", "DedADO: Got Alarm(gId=18),TS=1-3-24,0:0:2,740"},
      {"logical, switched on", 14000, "RTU1", "DI.PUMP.RUN", 1.0F, PUMP, MARCH_1_2024 + 4, 0,
       "DedADO : Got 1 Alarms from RTU 7", "DedADO: Got Alarm(gId=18),TS=1-3-24,0:0:4,0"},
      {"analog untimed, below its low limit", 15020, "WELL", "W1.FLOW.PV", 150.0F, WFLOW, 0, 0,
       "DedADO : Got 1 Alarms from RTU 15", nullptr},
      {"logical untimed, switched on", 16980, "WELL", "W1.SHUT.ST", 1.0F, WSHUT, 0, 0,
       "DedADO : Got 1 Alarms from RTU 15", nullptr},
  };
  const auto throttlesBefore = standin::bsi::counts().alarmThrottle;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t seen = putsOf(c.gate).size();
    const std::size_t logFrom = standin::host::log().size();
    idleUntil(c.at);
    ASSERT_TRUE(network_->setValue(c.rtu, c.signal, c.value));
    ASSERT_TRUE(valueArrives(c.gate, seen));
    const auto put = putsOf(c.gate).back();
    EXPECT_DOUBLE_EQ(put.value, c.value);
    EXPECT_EQ(put.time, c.hostTime);
    EXPECT_EQ(put.milliseconds, c.milliseconds);
    const auto lines = logSince(logFrom);
    EXPECT_EQ(std::ranges::count(lines, std::string(c.countLine)), 1);
    const auto alarmLines = std::ranges::count_if(lines, [&](const std::string& line) {
      return line.starts_with("DedADO: Got Alarm(gId=" + std::to_string(c.gate) + ")");
    });
    if (c.alarmLine != nullptr) {
      EXPECT_EQ(std::ranges::count(lines, std::string(c.alarmLine)), 1);
    } else {
      EXPECT_EQ(alarmLines, 0) << "an untimed alarm logs no time stamp";
    }
  }
  EXPECT_EQ(standin::bsi::counts().alarmThrottle - throttlesBefore, std::size(cases));

  // The alarm taught the flow's gate its MSD and database version, and its status byte set Q:
  // the reads answer from the alarm at once, the plain read asking the RTU by MSD.
  EXPECT_EQ(read(FLOW), VPI_DONE);
  EXPECT_FLOAT_EQ(cellFloat(FLOW), 55.0F);
  EXPECT_EQ(toHex(lastRequestTo(FLOW)), "00 01 C0 24 77 FF 01 06 01");
  EXPECT_EQ(read(FLOW_Q), VPI_DONE);
  EXPECT_EQ(cellState(FLOW_Q), 1);
  EXPECT_EQ(read(WSHUT), VPI_DONE);
  EXPECT_EQ(cellState(WSHUT), 1);
}

TEST_F(Reports, AnRerIsLoggedDecodesNothingAndIsStillThrottled) {
  start("ALARM = ON\n");
  idleUntil(3000);
  const auto throttlesBefore = standin::bsi::counts().alarmThrottle;
  const std::size_t logFrom = standin::host::log().size();
  ASSERT_TRUE(network_->sendRer("RTU1", 0x2A));
  ASSERT_TRUE(standin::clock::waitFor(
      [&] { return standin::bsi::counts().alarmThrottle > throttlesBefore; }));
  idle(100);
  EXPECT_EQ(standin::bsi::counts().alarmThrottle, throttlesBefore + 1);
  EXPECT_EQ(logSince(logFrom), std::vector<std::string>{"DedADO: Got RER 2A for Alarm msg"});
  EXPECT_TRUE(standin::host::putValues().empty());
  EXPECT_TRUE(running());
}

// An RTU that reports at its own rate of 5 s: its first report is acknowledged and brings a full
// init request at the configured 2 s, after which it reports every signal and then what changes,
// every 2 s.
TEST_F(Reports, TheFirstReportBringsAFullInitAndTheRtuThenReportsAtThatRate) {
  rtu1Options_.rbeRunning = true;
  rtu1Options_.rbeRate = 50;
  start("RBE = ON, 2\n");
  idleUntil(3000);
  ASSERT_TRUE(network_->setValue("RTU1", "AI.FLOW.X", 30.0F));
  ASSERT_TRUE(valueArrives(FLOW, 0));
  const auto put = putsOf(FLOW).back();
  EXPECT_DOUBLE_EQ(put.value, 30.0);
  EXPECT_EQ(put.time, 0);
  EXPECT_EQ(put.milliseconds, 0);
  ASSERT_TRUE(standin::clock::waitFor([] { return rbeSends().size() >= 2; }));

  const auto reports = reportsDelivered();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reportClock(reports[0].message.data), 5000u) << "the RTU's own scan at 5 s";
  const std::uint8_t firstSequence = reports[0].message.data[11];
  auto sends = rbeSends();
  ASSERT_EQ(sends.size(), 2u);
  EXPECT_EQ(sends[0].rtuAddress, RTU1_ADDRESS);
  EXPECT_EQ(sends[0].msgId, 0xFFFF);
  EXPECT_EQ(sends[0].replyExpected, 0);
  EXPECT_EQ(sends[0].data, (std::vector<std::uint8_t>{RBE_ACK, 0x01, firstSequence}));
  EXPECT_EQ(sends[1].rtuAddress, RTU1_ADDRESS);
  EXPECT_EQ(sends[1].msgId, 0xFFFF);
  EXPECT_EQ(sends[1].replyExpected, 1);
  EXPECT_EQ(sends[1].data, initData(20, 2));
  EXPECT_TRUE(standin::host::logged("DedADO: Sent RBE Init Request to RTU 7"));
  EXPECT_TRUE(standin::host::logged("DedADO: Support RBE handler, SCAN RATE=2 sec"));
  ASSERT_EQ(network_->inits().size(), 1u);
  EXPECT_EQ(network_->inits()[0].rate, 20);
  const std::uint64_t initAt = network_->inits()[0].at;

  // Every signal at the next scan, 2 s after the init; then a change every half second (between
  // the scans), reported at the scans every 2 s.
  ASSERT_TRUE(valueArrives(PUMP, 0));
  ASSERT_TRUE(valueArrives(TEMP, 0));
  EXPECT_EQ(valuesOf(PUMP), std::vector<double>{1.0});
  EXPECT_EQ(valuesOf(TEMP), std::vector<double>{60.0});
  for (int i = 1; i <= 12; ++i) {
    ScenarioEvent change;
    change.at = initAt + 1750 + 500 * static_cast<std::uint64_t>(i);
    change.rtu = "RTU1";
    change.signal = "AI.TEMP.X";
    change.value = 60.0F + static_cast<float>(i);
    network_->schedule(change);
  }
  idleUntil(initAt + 9000);
  const auto later = reportsDelivered();
  ASSERT_EQ(later.size(), 5u);
  // The report time stamps are the RTU's clock at the scan, in 20 ms ticks.
  for (std::size_t k = 1; k < later.size(); ++k) {
    EXPECT_EQ(reportClock(later[k].message.data), (initAt + 2000 * k) / 20 * 20) << "scan " << k;
  }
  EXPECT_EQ(valuesOf(TEMP), (std::vector<double>{60.0, 64.0, 68.0, 72.0}))
      << "the last change of each 2 s";
  // Each report acknowledged with its own sequence number, and no further init request.
  sends = rbeSends();
  ASSERT_EQ(sends.size(), 1 + later.size());
  for (std::size_t k = 1; k < later.size(); ++k) {
    EXPECT_EQ(sends[k + 1].data,
              (std::vector<std::uint8_t>{RBE_ACK, 0x01, later[k].message.data[11]}));
  }
  EXPECT_EQ(network_->inits().size(), 1u);
}

// One count of reports for all RTUs: the report that finds it at 100, the 101st, asks its RTU
// for a refresh, once; an RTU that restarts and asks for re-init sets it back to 0.
TEST_F(Reports, TheHundredAndFirstReportAsksForARefreshOnceUntilAReinit) {
  rtu1Options_.rbeRunning = true;
  rtu1Options_.rbeRate = 10;
  start("RBE = ON, 1\n");
  idleUntil(2500);
  ASSERT_TRUE(network_->setValue("RTU1", "AI.TEMP.X", 61.0F));
  ASSERT_TRUE(standin::clock::waitFor([this] { return network_->inits().size() == 1; }));

  // One change between every two scans (each 1 s after the init): one report per scan.
  auto changeEverySecondAfter = [this](std::uint64_t from, int count, float base) {
    for (int k = 0; k < count; ++k) {
      ScenarioEvent change;
      change.at = from + 500 + 1000 * static_cast<std::uint64_t>(k);
      change.rtu = "RTU1";
      change.signal = "AI.TEMP.X";
      change.value = base + static_cast<float>(k);
      network_->schedule(change);
    }
  };
  changeEverySecondAfter(network_->inits()[0].at, 103, 100.0F);
  ASSERT_TRUE(standin::clock::waitFor([] { return acksSent() == 104; }, 60000));
  idle(3000);
  EXPECT_EQ(reportsDelivered().size(), 104u);
  EXPECT_EQ(rbeTrace(), "A2" + std::string(100, 'A') + "1AAA");
  const auto sends = rbeSends();
  EXPECT_EQ(sends[102].rtuAddress, RTU1_ADDRESS);
  EXPECT_EQ(sends[102].data, initData(10, 1));

  // The RTU restarts: it asks for re-init, gets a full init (not acknowledged: it is no report)
  // and reports again at the configured rate; the count starts again from 0.
  standin::bsi::clearSent();
  ASSERT_TRUE(network_->restart("RTU1"));
  ASSERT_TRUE(standin::clock::waitFor([this] { return network_->inits().size() == 3; }));
  EXPECT_EQ(rbeTrace(), "2");
  EXPECT_EQ(rbeSends()[0].data, initData(10, 2));
  changeEverySecondAfter(network_->inits()[2].at, 102, 200.0F);
  ASSERT_TRUE(standin::clock::waitFor([] { return acksSent() == 102; }, 60000));
  idle(3000);
  EXPECT_EQ(rbeTrace(), "2" + std::string(101, 'A') + "1A")
      << "no second full init: the RTU's first report after start-up is long past";
}

// An RTU restarting asks for re-init (0x82); the driver answers with a full init request to the
// RTU the header names, and the RTU, silent until then, reports every signal at the init's rate.
TEST_F(Reports, AnRtuThatRestartsAsksForReinitAndReportsAgainOnceItHasIt) {
  rtu1Options_.rbeRunning = true;
  rtu1Options_.rbeRate = 10;
  start("RBE = ON, 3\n");
  idleUntil(2500);
  ASSERT_TRUE(network_->setValue("RTU1", "AI.TEMP.X", 61.0F));
  ASSERT_TRUE(standin::clock::waitFor([this] { return network_->inits().size() == 1; }));
  idle(5000);  // the full report after the init
  ASSERT_EQ(valuesOf(FLOW), std::vector<double>{25.5});

  standin::bsi::clearSent();
  standin::host::clearPutValues();
  const std::size_t reportsBefore = reportsDelivered().size();
  ASSERT_TRUE(network_->setValue("RTU1", "AI.FLOW.X", 40.0F));
  ASSERT_TRUE(network_->restart("RTU1"));
  ASSERT_TRUE(standin::clock::waitFor([this] { return network_->inits().size() == 2; }));
  const auto init = network_->inits()[1];
  EXPECT_EQ(init.rtuAddress, RTU1_ADDRESS);
  EXPECT_EQ(init.mode, 2);
  EXPECT_EQ(init.rate, 30);
  const auto sends = rbeSends();
  ASSERT_EQ(sends.size(), 1u) << "the re-init request is not acknowledged";
  EXPECT_EQ(sends[0].replyExpected, 1);
  EXPECT_EQ(sends[0].data, initData(30, 2));

  ASSERT_TRUE(valueArrives(TEMP, 0));
  const auto reports = reportsDelivered();
  ASSERT_EQ(reports.size(), reportsBefore + 1);
  EXPECT_EQ(reportClock(reports.back().message.data), (init.at + 3000) / 20 * 20);
  EXPECT_EQ(reports.back().message.data[11], 0) << "the restarted RTU's sequence begins again";
  EXPECT_EQ(reports.back().message.data[12], 3) << "every signal";
  EXPECT_EQ(valuesOf(FLOW), std::vector<double>{40.0});
  EXPECT_EQ(valuesOf(PUMP), std::vector<double>{1.0});
  EXPECT_EQ(valuesOf(TEMP), std::vector<double>{61.0});
  EXPECT_EQ(rbeTrace(), "2A");
}

// Elements without names are found by RTU address and MSD alone: a gate that has not learnt its
// MSD misses them, and the host is never asked by name; once a read has taught it, they arrive.
TEST_F(Reports, AReportWithoutNamesIsMatchedByMsdOnly) {
  wellOptions_.rbeRunning = true;
  wellOptions_.rbeRate = 10;
  wellOptions_.rbeNames = false;
  start("RBE = ON, 1\n");
  idleUntil(2500);
  ASSERT_TRUE(network_->setValue("WELL", "W1.FLOW.PV", 900.0F));
  ASSERT_TRUE(standin::clock::waitFor([this] { return network_->inits().size() == 1; }));
  idle(2000);  // the full report after the init
  EXPECT_EQ(standin::host::countLogged("DedADO: Can not find Rbe Msd#200,Val=900.000000"), 2u);
  EXPECT_EQ(standin::host::countLogged("DedADO: Can not find Rbe Msd#210,Val=0.000000"), 1u);
  EXPECT_TRUE(standin::host::putValues().empty());
  EXPECT_TRUE(lookupsSinceStart().empty());

  readAndSettle(WFLOW);
  ASSERT_TRUE(network_->setValue("WELL", "W1.FLOW.PV", 800.0F));
  ASSERT_TRUE(network_->setValue("WELL", "W1.SHUT.ST", 1.0F));
  ASSERT_TRUE(valueArrives(WFLOW, 1));
  const auto put = putsOf(WFLOW).back();
  EXPECT_DOUBLE_EQ(put.value, 800.0);
  EXPECT_EQ(put.time, 0);
  idle(100);
  EXPECT_TRUE(putsOf(WSHUT).empty()) << "its MSD is still unknown";
  EXPECT_EQ(standin::host::countLogged("DedADO: Can not find Rbe Msd#210,Val=0.000000"), 2u);
  EXPECT_TRUE(lookupsSinceStart().empty());
}

// Elements with names from an RTU whose name has 2 characters: the driver asks the host for
// "R2:" and the signal name, and the gate found learns the MSD for the reports after.
TEST_F(Reports, AReportWithNamesFromAShortNamedRtuIsMatchedThroughTheHost) {
  r2Options_.rbeRunning = true;
  r2Options_.rbeRate = 10;
  start("RBE = ON, 1\n");
  idleUntil(2500);
  ASSERT_TRUE(network_->setValue("R2", "AI.LEVEL.X", 4.5F));
  ASSERT_TRUE(valueArrives(LEVEL, 0));
  EXPECT_DOUBLE_EQ(putsOf(LEVEL).back().value, 4.5);
  EXPECT_EQ(lookupsSinceStart(), std::vector<std::string>{"R2:AI.LEVEL.X"});

  // The full report after the init and a change after it: found by MSD, no more look-ups.
  ASSERT_TRUE(valueArrives(LEVEL, 1));
  ASSERT_TRUE(network_->setValue("R2", "AI.LEVEL.X", 5.25F));
  ASSERT_TRUE(valueArrives(LEVEL, 2));
  EXPECT_EQ(valuesOf(LEVEL), (std::vector<double>{4.5, 4.5, 5.25}));
  EXPECT_EQ(lookupsSinceStart().size(), 1u);

  // The read answers from the report at once and asks the RTU by the MSD the report taught.
  EXPECT_EQ(read(LEVEL), VPI_DONE);
  EXPECT_FLOAT_EQ(cellFloat(LEVEL), 5.25F);
  EXPECT_EQ(toHex(lastRequestTo(LEVEL)), "00 01 C0 03 00 FF 01 10 00");
}

// Every malformed alarm and RBE message of the simulator, aimed at gates that hold values: the
// whole records and elements before a cut are applied, nothing after it, the driver goes on and
// the values no whole record named stand.
TEST_F(Reports, MalformedAlarmsAndReportsAreCutAndTheDriverGoesOn) {
  rtu1Options_.rbeRunning = true;
  rtu1Options_.rbeRate = 10;
  start("ALARM = ON\nRBE = ON, 1\n");
  idleUntil(2500);
  ASSERT_TRUE(network_->setValue("RTU1", "AI.FLOW.X", 30.0F));
  // The first report and the full one after the init: every gate of RTU1 holds a value.
  ASSERT_TRUE(valueArrives(TEMP, 0));
  idle(2000);
  standin::host::clearPutValues();

  const double NaN = std::nan("");
  struct Case {
    Malformed kind;
    const char* signal;  // the signal the message names
    std::int32_t gate;   // its gate
    std::vector<double> values;
    std::size_t acks;
    std::size_t throttles;
    std::vector<std::string> lines;  // among the lines it brings
  };
  const std::vector<Case> cases{
      {Malformed::AlarmCountBeyondData,
       "DI.PUMP.RUN",
       PUMP,
       {1.0},
       0,
       1,
       {"DedADO : Got 255 Alarms from RTU 7", "DedADO: Got Alarm(gId=18),TS=14-9-77,0:0:0,0",
        "DedADO: Alarm message from RTU 7 ends inside record 2 of 255, 254 records dropped"}},
      {Malformed::AlarmUnterminatedName,
       "DI.PUMP.RUN",
       PUMP,
       {},
       0,
       1,
       {"DedADO : Got 1 Alarms from RTU 7",
        "DedADO: Alarm message from RTU 7 ends inside record 1 of 1, 1 records dropped"}},
      {Malformed::AlarmTruncatedRecord,
       "DI.PUMP.RUN",
       PUMP,
       {},
       0,
       1,
       {"DedADO : Got 1 Alarms from RTU 7",
        "DedADO: Alarm message from RTU 7 ends inside record 1 of 1, 1 records dropped"}},
      {Malformed::RbeUnknownFunction,
       "DI.PUMP.RUN",
       PUMP,
       {},
       0,
       0,
       {"DedADO: Got Invalid FC(83) for RBE"}},
      // A logical element, then 34 elements of fill bytes (MSD FFFF, found nowhere) and a cut.
      {Malformed::RbeCountBeyondData,
       "DI.PUMP.RUN",
       PUMP,
       {1.0},
       1,
       0,
       {"DedADO: Got 255 RBE elements from Rtu 7,Type=0",
        "DedADO: RBE report from RTU 7 ends inside element 36 of 255, 220 elements dropped"}},
      // Its element would switch the pump off: the cut keeps it from doing so.
      {Malformed::RbeUnterminatedName,
       "DI.PUMP.RUN",
       PUMP,
       {},
       1,
       0,
       {"DedADO: Got 1 RBE elements from Rtu 7,Type=2",
        "DedADO: RBE report from RTU 7 ends inside element 1 of 1, 1 elements dropped"}},
      // An analog value cut inside its 4 bytes meets the fill and reads as NaN: without a length
      // it cannot be told from a whole one.
      {Malformed::RbeTruncatedElement,
       "AI.FLOW.X",
       FLOW,
       {NaN},
       1,
       0,
       {"DedADO: Got 1 RBE elements from Rtu 7,Type=0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    const std::size_t logFrom = standin::host::log().size();
    const std::size_t acksBefore = acksSent();
    const auto throttlesBefore = standin::bsi::counts().alarmThrottle;
    standin::host::clearPutValues();
    ASSERT_TRUE(network_->deliverMalformed(c.kind, "RTU1", 0, c.signal));
    idle(200);
    EXPECT_TRUE(running());
    const auto values = valuesOf(c.gate);
    EXPECT_EQ(standin::host::putValues().size(), values.size()) << "no other gate is touched";
    ASSERT_EQ(values.size(), c.values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
      EXPECT_TRUE(sameValue(values[i], c.values[i])) << values[i];
    }
    EXPECT_EQ(acksSent() - acksBefore, c.acks);
    EXPECT_EQ(standin::bsi::counts().alarmThrottle - throttlesBefore, c.throttles);
    const auto lines = logSince(logFrom);
    for (const auto& line : c.lines) {
      EXPECT_EQ(std::ranges::count(lines, line), 1) << line;
    }
    if (c.kind == Malformed::RbeCountBeyondData) {
      EXPECT_EQ(
          std::ranges::count_if(lines,
                                [](const std::string& line) {
                                  return line.starts_with("DedADO: Can not find Rbe Msd#FFFF,Val=");
                                }),
          34);
    }
  }
  EXPECT_EQ(standin::host::countLogged("DedADO: Sent RBE Init Request to RTU 7"), 1u)
      << "the malformed reports bring no init request";

  // The values no whole record named stand in the gates; the flow's NaN goes at its next reply.
  EXPECT_EQ(read(PUMP), VPI_DONE);
  EXPECT_EQ(cellState(PUMP), 1);
  EXPECT_EQ(read(TEMP), VPI_DONE);
  EXPECT_FLOAT_EQ(cellFloat(TEMP), 60.0F);
  const std::size_t seen = putsOf(FLOW).size();
  EXPECT_EQ(read(FLOW), VPI_DONE);
  EXPECT_TRUE(std::isnan(cellFloat(FLOW)));
  ASSERT_TRUE(valueArrives(FLOW, seen));
  EXPECT_EQ(read(FLOW), VPI_DONE);
  EXPECT_FLOAT_EQ(cellFloat(FLOW), 30.0F);
  // And reports go on as before.
  const std::size_t tempSeen = putsOf(TEMP).size();
  ASSERT_TRUE(network_->setValue("RTU1", "AI.TEMP.X", 65.0F));
  ASSERT_TRUE(valueArrives(TEMP, tempSeen));
  EXPECT_EQ(valuesOf(TEMP).back(), 65.0);
}

}  // namespace
}  // namespace dedado
