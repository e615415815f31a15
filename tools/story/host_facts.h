#pragma once
// What the host did and what each call answered, as the job that drives the host records it: one
// record per step, with the clock stamp of the moment it happened. The story reads them with the
// stand-ins' records, in one order; how each is told is the story's business, not the job's.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace dedado::tools {

// VPI_START answered.
struct DriverStarted {
  std::int32_t result = 0;
};

// VPI_ADDRESS of one gate answered, with the compiled form. The gates are compiled one after
// another after the start: what the driver logs on the host's thread after the last one belongs to
// this one.
struct GateCompiled {
  std::int32_t gate = 0;
  std::int32_t result = 0;
  std::uint16_t rtuAddress = 0;  // as the driver compiled it; 0 for a gate of no RTU
  std::int32_t kind = 0;
};
// Every gate compiled.
struct CompilingDone {
  std::size_t accepted = 0;
  std::size_t gates = 0;
};

// A step of a long first pass, every so many gates.
struct Progress {
  enum class Of { Compiling, FirstScan };
  Of of = Of::Compiling;
  std::size_t done = 0;
  std::size_t total = 0;
};

// VPI_READ of one gate: asked, then answered; for a plain gate read done, the status bits the
// driver answers for it too (nothing goes to the RTU for them).
struct ReadBegan {
  std::int32_t gate = 0;
};
struct ReadAnswered {
  std::int32_t gate = 0;
  std::int32_t result = 0;
  double value = 0.0;                // the cell as the host reads it (meaningful when done)
  std::optional<std::string> flags;  // the M, A, C, Q bits set, in that order
};

// A write of the scenario: begun, answered, or never played.
struct WriteBegan {
  std::int32_t gate = 0;
  double value = 0.0;
  std::uint64_t scheduledAt = 0;
};
struct WriteAnswered {
  std::int32_t gate = 0;
  double value = 0.0;
  std::uint64_t scheduledAt = 0;
  std::uint64_t startedAt = 0;
  std::int32_t result = 0;
};
struct WriteNotPlayed {
  enum class Why { AddressRefused, RunEnded };
  std::int32_t gate = 0;
  double value = 0.0;
  std::uint64_t scheduledAt = 0;
  Why why = Why::RunEnded;
};

// The scan: one that runs past its period while it is still going, one that ended whole, one the
// run's end cut.
struct ScanRunsLong {
  std::size_t scan = 0;
  std::size_t read = 0;
  std::size_t gates = 0;
  std::uint64_t elapsed = 0;
  std::uint32_t period = 0;
};
struct ScanEnded {
  std::size_t scan = 0;
  std::uint64_t duration = 0;
  std::uint32_t period = 0;
};
struct ScanCut {
  std::size_t scan = 0;
  std::size_t read = 0;
  std::size_t gates = 0;
};

// Ctrl-C, SIGTERM or SIGHUP was seen, or the output closed: the run ends at this step.
struct Interrupted {
  int signal = 0;  // the exit code is 128 + this
  std::string by;  // "Ctrl-C", "SIGTERM", "the output closed"
};
// Every expectation is decided at the end of a scan, and the run was asked to end then.
struct AllDecided {};
// The host's scan ends and it stops the driver.
struct HostStops {};

using HostFact = std::variant<DriverStarted, GateCompiled, CompilingDone, Progress, ReadBegan,
                              ReadAnswered, WriteBegan, WriteAnswered, WriteNotPlayed, ScanRunsLong,
                              ScanEnded, ScanCut, Interrupted, AllDecided, HostStops>;

}  // namespace dedado::tools
