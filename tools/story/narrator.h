#pragma once
// How each moment of a run reads: the line the timeline shows (or none, for the routine traffic
// the summary counts) and the line the full log keeps, which has every moment: the driver's log
// lines exactly as written, every value, and every message sent and received in hex.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/host_runtime.h"
#include "openbsi/network.h"
#include "openbsi/openbsi.h"
#include "story/host_facts.h"
#include "story/reply_facts.h"
#include "story/run_facts.h"
#include "story/run_output.h"

namespace dedado::tools {

class Narrator {
 public:
  // `firstValues`: the timeline shows each gate's first value, not only its changes.
  Narrator(const RunFacts& facts, bool trace, bool firstValues)
      : facts_(facts), trace_(trace), firstValues_(firstValues) {}

  // Whether the timeline shows a driver line, a value handed over.
  [[nodiscard]] bool shows(const standin::host::LogLine& line) const;
  [[nodiscard]] bool shows(const HandedValue& value, const RunFacts::Handed& handed) const;

  // A driver log line. `rtu`: the RTU the line concerns by what was going on on its thread;
  // `refused`: the element the line reports refused (its gate and code).
  [[nodiscard]] StoryEvent logLine(std::uint64_t at, const standin::host::LogLine& line,
                                   std::optional<std::uint16_t> rtu,
                                   std::optional<RefusedElement> refused) const;
  [[nodiscard]] StoryEvent value(std::uint64_t at, const standin::host::PutValue& put,
                                 const HandedValue& value, const RunFacts::Handed& handed) const;
  [[nodiscard]] StoryEvent commStatus(std::uint64_t at,
                                      const standin::host::CommStatus& status) const;
  [[nodiscard]] StoryEvent sent(std::uint64_t at, const standin::bsi::SentMessage& message) const;
  // `rbeValues`: the element count of an RBE report.
  [[nodiscard]] StoryEvent received(std::uint64_t at, const standin::bsi::ReceivedMessage& message,
                                    std::optional<std::uint8_t> rbeValues) const;
  [[nodiscard]] StoryEvent happening(std::uint64_t at,
                                     const standin::sim::Happening& happening) const;
  // A step of the host in its own words; `reasons`: of a refused address, the driver's lines.
  [[nodiscard]] std::vector<StoryEvent> host(std::uint64_t at, const HostFact& fact,
                                             std::size_t refusalReasons) const;
  // A group of gates whose reads changed alike (`before`: none for their first reads).
  [[nodiscard]] StoryEvent readsChanged(std::uint64_t at, const std::vector<std::int32_t>& gates,
                                        std::optional<std::int32_t> before,
                                        std::int32_t after) const;

  // A bit gate read done twice running, with another bit.
  [[nodiscard]] StoryEvent bitChanged(std::uint64_t at, std::int32_t gate, double before,
                                      double after) const;

  // Whether the driver's line names RTU `address` (after the word "RTU", in decimal, or in
  // hexadecimal as the driver writes some), and how: the note the timeline adds, or nothing.
  [[nodiscard]] std::optional<std::string> rtuNote(const std::string& text,
                                                   std::uint16_t address) const;

 private:
  [[nodiscard]] std::string rtu(std::uint16_t address) const;
  [[nodiscard]] StoryEvent hostEvent(std::uint64_t at, std::string text, std::string kind) const;

  const RunFacts& facts_;
  bool trace_;
  bool firstValues_;
};

}  // namespace dedado::tools
