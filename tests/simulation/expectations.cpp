#include "expectations.h"

#include <bit>

#include "outside/vpi.h"

namespace dedado::simulation {

namespace {

using standin::plant::Expectation;
using Source = Violation::Evidence::Source;

// The value as the verdict compares it: a plain analog gate's cell is a float, every other gate's
// the state in its upper half.
double verdictValue(const standin::plant::Plant& plant, std::int32_t gate, std::uint32_t raw) {
  for (const auto& g : plant.gates) {
    if (g.id == gate && g.address[0] != '!' && g.type == GATE_ANALOG) {
      return static_cast<double>(std::bit_cast<float>(raw));
    }
  }
  return static_cast<double>(raw >> 16);
}

}  // namespace

bool addExpectations(std::vector<standin::plant::Plant>& plants, const CaseReport& report,
                     const std::string& invariant) {
  for (std::size_t run = 0; run < report.runs.size() && run < plants.size(); ++run) {
    for (const auto& v : report.runs[run].violations) {
      if (v.invariant != invariant || !v.evidence) continue;
      const auto& e = *v.evidence;
      auto& plant = plants[run];
      Expectation expect;
      expect.gate = e.gate;
      expect.note = "found by the seeded simulation (" + invariant + ")";
      switch (e.source) {
        case Source::Alarm:
        case Source::Rbe:
          // The value of another signal never reaches the gate.
          expect.kind =
              e.source == Source::Alarm ? Expectation::Kind::Alarm : Expectation::Kind::Rbe;
          expect.value = verdictValue(plant, e.gate, e.raw);
          expect.never = true;
          expect.after = e.when;
          expect.by = e.when;
          break;
        case Source::Reply:
        case Source::Read:
          // No read of the gate answers done with that value, from when it came on.
          expect.kind = Expectation::Kind::Read;
          expect.result = VPI_DONE;
          expect.value = verdictValue(plant, e.gate, e.raw);
          expect.never = true;
          expect.after = e.when;
          if (e.source == Source::Read) expect.by = e.when;
          break;
        case Source::Write:
          // The write answers as a sound driver answers it: refused, or failed.
          expect.kind = Expectation::Kind::Write;
          expect.result = e.soundResult;
          expect.at = e.when;
          break;
      }
      plant.expectations.push_back(expect);
      return true;
    }
  }
  return false;
}

}  // namespace dedado::simulation
