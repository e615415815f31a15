/*
 * Plays one drawn case, where each plant is first written as plant text and parsed back the way
 * the dedado command loads a plant file. Then every plant is played in order inside one fresh
 * directory. Each play gets its own Checker and RunJournal, and both are fed by one observer.
 * runCase can play the whole case a second time and compare journal hashes run by run.
 */
#include "case_run.h"

#include "plant/plant_file.h"
#include "plant_text.h"
#include "run_journal.h"
#include "support/fresh_directory.h"

namespace dedado::simulation {

namespace {

class BothObservers final : public StepObserver {
 public:
  BothObservers(Checker& checker, RunJournal& journal) : checker_(checker), journal_(journal) {}
  // The journal sees each step before the checker, and both are given the same network state.
  void afterStep(const PlantRun& run, const HostStep& step) override {
    journal_.add(run.network(), step);
    checker_.afterStep(run, step);
  }

 private:
  Checker& checker_;
  RunJournal& journal_;
};

RunReport playOne(const tools::Module& module, const standin::plant::Plant& plant) {
  // The checker starts from whatever QelMSD.dat the current directory holds, so a later plant of
  // the case sees what earlier plants saved.
  Checker checker(plant, readMsdFile());
  RunJournal journal;
  BothObservers both(checker, journal);
  PlantRun run(module, plant);
  RunReport report;
  report.started = run.play(both);
  report.violations = checker.violations();
  report.checks = checker.checks();
  report.checksByInvariant = checker.checksByInvariant();
  report.steps = checker.steps();
  report.journal = journal.hash();
  // The results are read only after play returns, so each field is a total for the whole run.
  report.virtualMs = run.end();
  return report;
}

}  // namespace

std::string plantFileName(std::uint64_t seed, std::size_t run, std::size_t runs) {
  // For example, seed 7 gives "seed-7.toml" with one run, and "seed-7-run2.toml" for run index 1
  // of two.
  return "seed-" + std::to_string(seed) + (runs > 1 ? "-run" + std::to_string(run + 1) : "") +
         ".toml";
}

const Violation* CaseReport::firstViolation(std::size_t* run) const {
  // Runs are scanned in order, so the result is the earliest run that has any violation, and
  // within it the first one recorded.
  for (std::size_t r = 0; r < runs.size(); ++r) {
    if (!runs[r].violations.empty()) {
      if (run != nullptr) *run = r;
      return &runs[r].violations.front();
    }
  }
  return nullptr;
}

std::uint64_t CaseReport::checks() const {
  std::uint64_t total = 0;
  for (const auto& r : runs) total += r.checks;
  return total;
}

std::size_t CaseReport::steps() const {
  std::size_t total = 0;
  for (const auto& r : runs) total += r.steps;
  return total;
}

CaseReport runPlants(const tools::Module& module, const std::vector<standin::plant::Plant>& plants,
                     std::uint64_t seed) {
  CaseReport report;
  report.seed = seed;
  // Each plant as the dedado command would load it from its file.
  for (std::size_t i = 0; i < plants.size(); ++i) {
    const std::string name = plantFileName(seed, i, plants.size());
    const std::string text = plantText(plants[i]);
    auto loaded = standin::plant::parsePlant(text, name);
    // A parse refusal stops the case with no runs, and only the plants loaded so far are kept.
    if (!loaded.plant) {
      report.refused = loaded.error;
      return report;
    }
    // If the text differs after a write and read, the file would not replay this case. An empty
    // run carrying only a plant-text violation is recorded, and nothing is played.
    if (plantText(*loaded.plant) != text) {
      report.runs.push_back({});
      report.runs.back().violations.push_back(
          {"plant-text", name + ": the plant read back from its file is not the plant written", 0,
           0, std::nullopt});
      return report;
    }
    report.plants.push_back(std::move(*loaded.plant));
  }
  test::FreshDirectory directory;
  for (const auto& plant : report.plants) report.runs.push_back(playOne(module, plant));
  return report;
}

CaseReport runCase(const tools::Module& module, const SimCase& drawn, bool twice) {
  CaseReport report = runPlants(module, drawn.runs, drawn.seed);
  // The repeat is skipped when the first pass was refused or recorded fewer or more runs than
  // there are drawn plants.
  if (!twice || !report.refused.empty() || report.runs.size() != drawn.runs.size()) return report;
  const CaseReport again = runPlants(module, drawn.runs, drawn.seed);
  for (std::size_t r = 0; r < report.runs.size() && r < again.runs.size(); ++r) {
    // Every compared run counts one determinism check, whether or not its journals match.
    ++report.runs[r].checks;
    ++report.runs[r].checksByInvariant["determinism"];
    if (report.runs[r].journal != again.runs[r].journal) {
      report.runs[r].violations.push_back(
          {"determinism",
           "two runs of the seed gave different journals (run " + std::to_string(r + 1) + ")", 0, 0,
           std::nullopt});
    }
  }
  return report;
}

}  // namespace dedado::simulation
