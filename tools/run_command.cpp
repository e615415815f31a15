#include "run_command.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string_view>
#include <vector>

#include "cp437.h"
#include "host/host_runtime.h"
#include "host_model.h"
#include "module_loader.h"
#include "openbsi/openbsi.h"
#include "plant/plant_file.h"
#include "platform/test_clock.h"

namespace dedado::tools {

namespace {

using standin::sim::ScenarioEvent;

const char* kindName(std::int32_t kind) {
  switch (kind) {
    case KIND_SIGNAL:
      return "signal";
    case KIND_BLOCK:
      return "block";
    case KIND_BIT_M:
      return "M bit";
    case KIND_BIT_A:
      return "A bit";
    case KIND_BIT_C:
      return "C bit";
    case KIND_BIT_Q:
      return "Q bit";
    case KIND_TIMESYNC:
      return "time sync";
    case KIND_POLL:
      return "MSD poll";
    default:
      return "?";
  }
}

const char* resultName(std::int32_t result) {
  switch (result) {
    case VPI_DONE:
      return "done";
    case VPI_REJECT:
      return "reject";
    case VPI_COMM_FAIL:
      return "comm fail";
    default:
      return "?";
  }
}

std::string stamp() {
  char text[32];
  std::snprintf(text, sizeof text, "[%8.3f s]",
                static_cast<double>(standin::clock::now()) / 1000.0);
  return text;
}

// Prints what the driver did since the last call: the values it handed to the host that changed
// or came with an RTU time stamp (alarms), and its log.
class Reporter {
 public:
  Reporter(std::ostream& out, const std::map<std::int32_t, HostGate>& gates, bool trace)
      : out_(out), gates_(gates), trace_(trace) {}

  void report() {
    const auto values = standin::host::putValues();
    // putValues and log are read from the index reached last time, so each call prints only what
    // came after the last call.
    for (; valuesSeen_ < values.size(); ++valuesSeen_) {
      const auto& put = values[valuesSeen_];
      const auto last = lastValue_.find(put.gateId);
      // A gate's first value counts as changed; an unchanged value is printed only when it carries
      // an RTU time.
      const bool changed = last == lastValue_.end() || last->second != put.value;
      lastValue_[put.gateId] = put.value;
      if (!changed && put.time == 0) continue;
      const auto gate = gates_.find(put.gateId);
      out_ << stamp() << " value  gate " << put.gateId << ' '
           << (gate != gates_.end() ? gate->second.name : "?") << " = " << put.value;
      if (put.time != 0) out_ << "  (RTU time " << put.time << '.' << put.milliseconds << ")";
      out_ << '\n';
    }
    const auto lines = standin::host::log();
    for (; linesSeen_ < lines.size(); ++linesSeen_) {
      const auto& line = lines[linesSeen_];
      // Level 32 lines always print; any other level only with trace.
      if (line.level == 32 || trace_)
        out_ << stamp() << " log" << line.level << "  " << line.text << '\n';
    }
  }

  [[nodiscard]] std::size_t valuesSeen() const { return valuesSeen_; }

 private:
  std::ostream& out_;
  const std::map<std::int32_t, HostGate>& gates_;
  bool trace_;
  std::size_t valuesSeen_ = 0;
  std::size_t linesSeen_ = 0;
  std::map<std::int32_t, double> lastValue_;
};

bool scanned(const HostGate& gate) {
  // Refused gates, MSD-poll gates and time-sync gates are not read in the scan.
  return gate.compiled() && gate.io.kind != KIND_POLL && gate.io.kind != KIND_TIMESYNC;
}

void printGates(std::ostream& out, const std::map<std::int32_t, HostGate>& gates,
                const std::map<std::int32_t, std::int32_t>& lastRead) {
  char line[160];
  std::snprintf(line, sizeof line, "%5s  %-16s %-28s %-9s %-9s %s\n", "gate", "name", "address",
                "kind", "read", "value");
  out << line;
  for (const auto& [id, gate] : gates) {
    const auto read = lastRead.find(id);
    std::string value = "-";
    // The value column shows the gate's cell only after a read that ended VPI_DONE; otherwise "-".
    if (read != lastRead.end() && read->second == VPI_DONE) {
      char number[32];
      std::snprintf(number, sizeof number, "%g", gate.cellValue());
      value = number;
    }
    // Names and addresses are cut to 16 and 28 characters to keep the columns.
    std::snprintf(line, sizeof line, "%5d  %-16.16s %-28.28s %-9s %-9s %s\n", id, gate.name.c_str(),
                  gate.address.c_str(), gate.compiled() ? kindName(gate.io.kind) : "refused",
                  read != lastRead.end() ? resultName(read->second) : "-", value.c_str());
    out << line;
  }
}

}  // namespace

int runPlant(const RunOptions& options, std::ostream& out, std::ostream& errors) {
  const auto loaded = standin::plant::loadPlantFile(options.plantPath);
  if (!loaded.plant) {
    errors << "dedado: " << loaded.error << "\n";
    return 1;
  }
  const standin::plant::Plant& plant = *loaded.plant;

  std::error_code failed;
  std::filesystem::create_directories(options.directory, failed);
  std::filesystem::current_path(options.directory, failed);
  if (failed) {
    errors << "dedado: cannot work in " << options.directory << ": " << failed.message() << "\n";
    return 1;
  }
  // Written into options.directory, now the current directory, before anything is reset or loaded.
  std::ofstream("dedADO.int") << standin::plant::configFileText(plant);

  standin::host::reset();
  standin::bsi::reset();
  standin::clock::reset();
  standin::clock::useTestClock(options.virtualTime);
  const auto network = standin::plant::install(plant);

  const Module module(options.modulePath);
  if (!module.loaded()) {
    errors << "dedado: " << options.modulePath << ": " << module.error() << "\n";
    return 1;
  }
  HostModel host = HostModel::of(module);
  DriverInfo info{};
  if (!host.allocate(info)) {
    errors << "dedado: " << options.modulePath << ": the module gave no instance size\n";
    return 1;
  }
  out << info.title << cp437ToUtf8(info.banner) << "\n"
      << "plant " << options.plantPath << ": " << plant.rtus.size() << " RTUs, "
      << plant.gates.size() << " gates, " << plant.scenario.size() << " scenario events; "
      << (options.virtualTime ? "test clock" : "real time") << "; working in "
      << std::filesystem::current_path().string() << "\n\n";

  std::map<std::int32_t, HostGate> gates;
  for (const auto& definition : plant.gates) {
    // Gates are keyed by id; a second definition with the same id overwrites the first's name,
    // address and type.
    HostGate& gate = gates[definition.id];
    gate.id = definition.id;
    gate.name = definition.name;
    gate.address = definition.address;
    gate.type = definition.type;
  }
  Reporter reporter(out, gates, options.trace);

  if (options.virtualTime) standin::clock::expectThreads(1);
  const std::int32_t started = host.start(100);
  out << stamp() << " VPI_START -> " << resultName(started) << "\n";
  reporter.report();
  // A refused start returns 1 only after the driver's answers so far are printed.
  if (started != VPI_DONE) return 1;

  std::size_t compiled = 0;
  // Only VPI_DONE counts; a gate that is refused stays in the map and is listed as "refused".
  for (auto& [id, gate] : gates) compiled += host.compile(gate) == VPI_DONE ? 1u : 0u;
  out << stamp() << " VPI_ADDRESS: " << compiled << " of " << gates.size() << " gates compiled\n";
  reporter.report();

  std::vector<ScenarioEvent> writes;
  std::uint64_t lastEvent = 0;
  for (const auto& event : plant.scenario) {
    lastEvent = std::max(lastEvent, event.at);
    if (event.action == ScenarioEvent::Action::Write) writes.push_back(event);
  }
  // stable_sort keeps file order among writes due at the same millisecond.
  std::stable_sort(writes.begin(), writes.end(),
                   [](const auto& a, const auto& b) { return a.at < b.at; });
  const auto end =
      options.seconds ? static_cast<std::uint64_t>(*options.seconds * 1000.0) : lastEvent + 10000;

  std::map<std::int32_t, std::int32_t> lastRead;
  std::size_t nextWrite = 0;
  std::size_t reads = 0;
  while (standin::clock::now() < end) {
    // Each scan first plays every write due by now, so a write due between two scans goes out at
    // the start of the later one, before that scan's reads.
    for (; nextWrite < writes.size() && writes[nextWrite].at <= standin::clock::now();
         ++nextWrite) {
      const auto& event = writes[nextWrite];
      auto gate = gates.find(event.gate);
      // A write to a gate the plant does not define is passed over without a line.
      if (gate == gates.end()) continue;
      const std::int32_t result = host.write(gate->second, static_cast<double>(event.value));
      out << stamp() << " write  gate " << event.gate << ' ' << gate->second.name << " = "
          << event.value << " -> " << resultName(result) << "\n";
      reporter.report();
    }
    for (auto& [id, gate] : gates) {
      if (!scanned(gate)) continue;
      const std::int32_t result = host.read(gate);
      ++reads;
      const auto previous = lastRead.find(id);
      // Only a change of result is printed; a gate's first read is not.
      if (previous != lastRead.end() && previous->second != result) {
        out << stamp() << " read   gate " << id << ' ' << gate.name << ": "
            << resultName(previous->second) << " -> " << resultName(result) << "\n";
      }
      lastRead[id] = result;
    }
    reporter.report();
    standin::clock::pause(options.scanMilliseconds);
  }

  out << "\n" << stamp() << " the host's scan ends; gates as the host last read them:\n";
  printGates(out, gates, lastRead);
  // The stop is requested and waited for before host.stop, and the values and log it produced are
  // reported after it.
  standin::host::requestStop();
  const bool ended = standin::host::waitForClientsRemoved(1);
  host.stop();
  reporter.report();
  out << "\nreads " << reads << ", requests sent " << standin::bsi::sent().size()
      << ", values handed to the host " << reporter.valuesSeen() << ", receive thread "
      << (ended ? "ended" : "still running") << "\n";
  // The exit code follows the wait: 1 when it reported the receive thread still running.
  return ended ? 0 : 1;
}

}  // namespace dedado::tools
