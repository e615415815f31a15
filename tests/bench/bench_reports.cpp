// CPU time of decoding the largest alarm and RBE messages the 256-byte receive buffer holds, with
// all 32768 gates bound to the reporting RTU with learnt MSDs, so that every look-up by MSD
// compares both fields of every slot it passes. The gates the messages name lie spread over the
// whole table.
//
// The worst message is an RBE report of 80 logical elements without names whose MSDs no gate has:
// 80 scans of the whole table. It is measured against 80 plain scans of the same table, comparing
// the same two fields without atomic access, timed in the same iterations; the counter `ratio` is
// the decode's time over the plain scans' time.

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "host/host_runtime.h"
#include "openbsi/openbsi.h"
#include "receive/alarm_apply.h"
#include "receive/rbe_apply.h"
#include "receive/rtu_answers.h"
#include "state/tables.h"
#include "support/instance_block.h"
#include "support/rtu_messages.h"
#include "wire/bsi_header.h"

namespace {

using namespace dedado;

constexpr std::uint16_t RTU = 7;
constexpr std::uint16_t DB_VERSION = 3;
constexpr std::size_t LARGEST_ANALOG_RBE = 34;   // 14 + 34 * 7 = 252 bytes
constexpr std::size_t LARGEST_LOGICAL_RBE = 80;  // 14 + 80 * 3 = 254 bytes
constexpr std::uint16_t MISSING_MSD = 0x9000;    // above every MSD of the table

// Every gate bound to the RTU, gate g with MSD g + 1.
void bindWholeTable(VpiState& state) {
  resetTables(state);
  for (std::uint32_t id = 0; id < GATE_TABLE_SIZE; ++id) {
    store(state.gates[id].rtuAddress, RTU);
    store(state.gates[id].msd, id + 1);
    store(state.gates[id].dbVersion, DB_VERSION);
  }
}

// `count` gates spread evenly over the table.
std::vector<std::uint16_t> spreadGates(std::size_t count) {
  std::vector<std::uint16_t> gates;
  for (std::size_t k = 0; k < count; ++k) {
    gates.push_back(static_cast<std::uint16_t>((k + 1) * GATE_TABLE_SIZE / (count + 1)));
  }
  return gates;
}

bool placeBody(VpiState& state, const test::Bytes& body) {
  if (body.size() > RX_DATA_SIZE) return false;
  std::fill(std::begin(state.rxData), std::end(state.rxData), std::uint8_t{0xFF});
  std::copy(body.begin(), body.end(), state.rxData);
  return true;
}

// What the receive thread does with the RBE message in the block: apply it, then answer it.
void applyAndAnswerRbe(VpiState& state) {
  answerRbeMessage(state, applyRbe(state, decodeBsiHeader(state.rxHeader), state.rxData));
}

// The stand-ins keep every call; drop the records now and then so memory stays flat.
void dropRecords(std::int64_t iteration) {
  if (iteration % 256 == 0) {
    standin::host::clearPutValues();
    standin::host::clearLog();
    standin::bsi::clearSent();
  }
}

struct Instance {
  Instance() : state(&block.state()) {
    standin::host::reset();
    standin::bsi::reset();
    bindWholeTable(*state);
  }
  test::InstanceBlock block;
  VpiState* state;
};

void rbeLargestAnalogReportFound(benchmark::State& run) {
  Instance instance;
  std::vector<test::RbeElementSpec> elements;
  for (const std::uint16_t gate : spreadGates(LARGEST_ANALOG_RBE)) {
    elements.push_back({.msd = static_cast<std::uint16_t>(gate + 1),
                        .status = 0x02,
                        .value = static_cast<float>(gate),
                        .name = ""});
  }
  const test::Bytes body = test::rbeReport(RTU, DB_VERSION, 1, false, elements);
  if (body.size() != 252 || !placeBody(*instance.state, body)) {
    run.SkipWithError("the report does not have the size meant");
    return;
  }
  std::int64_t decoded = 0;
  for (auto _ : run) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
    applyAndAnswerRbe(*instance.state);
    dropRecords(++decoded);
  }
  run.SetItemsProcessed(decoded * static_cast<std::int64_t>(LARGEST_ANALOG_RBE));
}
BENCHMARK(rbeLargestAnalogReportFound);

// The look-up by MSD written as a plain loop over the same two fields.
[[gnu::noinline]] std::int32_t plainScan(const VpiState& state, std::uint16_t rtuAddress,
                                         std::uint16_t msd) {
  for (std::uint32_t id = 0; id < GATE_TABLE_SIZE; ++id) {
    const GateSlot& gate = state.gates[id];
    if (gate.rtuAddress == rtuAddress && gate.msd == msd) return static_cast<std::int32_t>(id);
  }
  return -1;
}

void rbeWorstReportAllMissed(benchmark::State& run) {
  using Clock = std::chrono::steady_clock;
  Instance instance;
  std::vector<test::RbeElementSpec> elements;
  std::vector<std::uint16_t> msds;
  for (std::size_t k = 0; k < LARGEST_LOGICAL_RBE; ++k) {
    msds.push_back(static_cast<std::uint16_t>(MISSING_MSD + k));
    elements.push_back({.msd = msds.back(), .status = 0x00, .value = 0.0F, .name = ""});
  }
  const test::Bytes body = test::rbeReport(RTU, DB_VERSION, 1, false, elements);
  if (body.size() != 254 || !placeBody(*instance.state, body)) {
    run.SkipWithError("the report does not have the size meant");
    return;
  }
  const VpiState& table = *instance.state;
  Clock::duration decodeTime{};
  Clock::duration plainTime{};
  std::int64_t decoded = 0;
  for (auto _ : run) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
    const auto start = Clock::now();
    applyAndAnswerRbe(*instance.state);
    const auto decodedAt = Clock::now();
    for (const std::uint16_t msd : msds) benchmark::DoNotOptimize(plainScan(table, RTU, msd));
    const auto scannedAt = Clock::now();
    decodeTime += decodedAt - start;
    plainTime += scannedAt - decodedAt;
    run.SetIterationTime(std::chrono::duration<double>(decodedAt - start).count());
    dropRecords(++decoded);
  }
  const double plainSeconds = std::chrono::duration<double>(plainTime).count();
  run.counters["plain_80_scans_us"] = 1e6 * plainSeconds / static_cast<double>(decoded);
  run.counters["ratio"] = std::chrono::duration<double>(decodeTime).count() / plainSeconds;
  run.SetItemsProcessed(decoded * static_cast<std::int64_t>(LARGEST_LOGICAL_RBE));
}
BENCHMARK(rbeWorstReportAllMissed)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The alarm messages that fill the receive buffer, every record found by MSD and handed over
// with its time stamp: 11 logical records (2 + 11 * 23 = 255 bytes), or 7 analog records with
// status (2 + 7 * 36 = 254 bytes).
void alarmLargestMessage(benchmark::State& run) {
  const bool analog = run.range(0) != 0;
  const std::size_t records = analog ? 7 : 11;
  Instance instance;
  std::vector<test::AlarmSpec> specs;
  for (const std::uint16_t gate : spreadGates(records)) {
    specs.push_back({.rtuAddress = RTU,
                     .dbVersion = DB_VERSION,
                     .msd = static_cast<std::uint16_t>(gate + 1),
                     .alarmFlags = static_cast<std::uint16_t>(analog ? 0x0004 : 0x4080),
                     .dayNumber = 17000,
                     .timeOfDay = 12345,
                     .ticks = 99,
                     .value = 12.5F,
                     .statusByte = 0x14,
                     .name = analog ? "AI.XY" : "A",
                     .text = ""});
  }
  const test::Bytes body = test::alarmMessage(specs);
  if (body.size() != (analog ? 254u : 255u) || !placeBody(*instance.state, body)) {
    run.SkipWithError("the message does not have the size meant");
    return;
  }
  std::int64_t decoded = 0;
  for (auto _ : run) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
    applyAlarms(*instance.state, decodeBsiHeader(instance.state->rxHeader), instance.state->rxData);
    dropRecords(++decoded);
  }
  run.SetItemsProcessed(decoded * static_cast<std::int64_t>(records));
}
BENCHMARK(alarmLargestMessage)->ArgName("analog")->Arg(0)->Arg(1);

}  // namespace
