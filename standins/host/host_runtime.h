#pragma once
// The host runtime stand-in: gate definitions, cooking, the values handed over, the driver's
// client and message wait, communication-status reports and the log. Every call of the C
// interface is thread-safe, as the driver calls it from the host's thread and its receive thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/test_clock.h"

namespace standin::host {

struct GateDefinition {
  std::int32_t id = 0;
  std::string name;
  std::string address;    // the address text, as the host's GateDef holds it at byte 172
  std::int32_t type = 3;  // 3 analog, 6 logical
  // Cooked = raw * scale + offset, where raw is the float (analog) or the upper 16 bits (logical).
  double scale = 1.0;
  double offset = 0.0;
};

// Each record carries when it happened (`standin::clock::stamp`), so that a host can tell its
// story in the true order of what happened on every thread.

struct LogLine {
  std::int32_t level = 0;
  std::string text;
  clock::Stamp stamp;
  std::thread::id thread;
};

struct PutValue {
  std::int32_t gateId = 0;
  std::int32_t two = 0;
  double value = 0.0;  // as the host took it: cooked
  std::int32_t time = 0;
  std::uint16_t milliseconds = 0;
  std::thread::id thread;
  clock::Stamp stamp;
  // The 4 value bytes the driver had the host cook into `value` just before, on the same thread
  // for the same gate: the value as the RTU sent it. Nothing when it handed over without cooking.
  std::optional<std::uint32_t> raw;
};

struct CommStatus {
  std::uint8_t clientId = 0;
  std::uint8_t driverNo = 0;
  std::int32_t rtuAddress = 0;
  std::int32_t arg4 = 0;
  std::int32_t arg5 = 0;
  clock::Stamp stamp;
};

struct ClientCall {
  std::string name;
  std::int32_t one;
  std::int32_t zero;
};

struct AddressLookup {
  std::uint8_t clientId;
  std::uint8_t driverNo;
  std::string text;
};

// Back to an empty host: no gates, no log, no values, no clients, stop not requested.
void reset();

void defineGate(const GateDefinition& gate);
std::optional<GateDefinition> gate(std::int32_t id);
// Whether address look-ups ignore letter case (the real host's rule is not documented).
void setCaseInsensitiveLookup(bool on);

// Results of Qel5MkClient (0 = made) and the id it hands out.
void setMkClientResult(std::int32_t result);
void setNextClientId(std::uint8_t id);
std::vector<ClientCall> clientsMade();
std::vector<std::uint8_t> clientsRemoved();

// Qel5WaitMsg reports 0 once stop is requested (or after `waits` more calls), 1 before that.
void requestStop();
void stopAfterWaits(std::uint64_t waits);
std::uint64_t waitCalls();
// Results Qel5WaitMsg hands out first, one per call, before the stop rule above applies; a host
// may set upper bits that the driver must ignore.
void queueWaitResults(std::vector<std::int32_t> results);
struct WaitCall {
  std::uint8_t clientId;
  std::int32_t one;
};
std::vector<WaitCall> waitArguments();
// Blocks until Qel5RmClient has been called `count` times in all, or the real-time limit passes.
// On the test clock the waiting thread counts as blocked, as in `standin::clock::waitFor`.
bool waitForClientsRemoved(std::size_t count, std::uint32_t limitMilliseconds = 10000);

std::vector<LogLine> log();
// The records from index `first` on (a reader that keeps its place copies only what is new).
std::vector<LogLine> logSince(std::size_t first);
std::size_t logCount();
bool logged(const std::string& text);  // a line with exactly this text at any level
std::size_t countLogged(const std::string& text);
void clearLog();
// Forgets the log lines, the values handed over and the status reports before these indexes (a
// reader that has taken them, and keeps its place by index, lets them go; see call_details.h).
void forgetRecordsBefore(std::size_t logLines, std::size_t values, std::size_t statusReports);
// Echo each log line to standard error as it is written (the host emulator uses this).
void setLogEcho(bool on);
// Called, on the writing thread and outside the stand-in's lock, for every log line once it is
// recorded: a test can hold the driver's thread at a line of its choice. nullptr removes it.
void setLogListener(std::function<void(const LogLine&)> listener);

std::vector<PutValue> putValues();
std::vector<PutValue> putValuesSince(std::size_t first);
void clearPutValues();
// Called, outside the stand-in's lock, for every value handed over.
void setPutValueListener(std::function<void(const PutValue&)> listener);

std::vector<CommStatus> commStatusReports();
std::vector<CommStatus> commStatusReportsSince(std::size_t first);
std::vector<AddressLookup> addressLookups();
std::vector<std::int32_t> gateDefRequests();

// What Qel5Cook makes of a raw value for a gate (the rule the host applies).
double cook(const GateDefinition& gate, std::uint32_t raw);

}  // namespace standin::host
