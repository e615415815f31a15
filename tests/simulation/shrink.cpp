/*
 * Cuts a failing case down. A Shrinker reruns candidate plant lists with the same module and seed,
 * and keeps a change only when the run still breaks the same invariant. shrink repeats passes
 * until one makes no progress or the run budget is spent. Each pass drops the first run, then, for
 * each run, cuts scenario events, gates, RTUs and each RTU's signals in halving chunks, and sets
 * the settings back one by one. Removing an RTU or a signal also removes the gates and events that
 * name it, and writes to removed gates. shrinkAndWrite draws the seed's case, shrinks it, writes
 * the plant files and replays them with the run command.
 */
#include "shrink.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "case_run.h"
#include "expectations.h"
#include "host/unique_directory.h"
#include "plant_draw.h"
#include "plant_text.h"
#include "run/run_command.h"

namespace dedado::simulation {

namespace {

using standin::plant::Plant;
using Plants = std::vector<Plant>;
using Action = standin::sim::ScenarioEvent::Action;

// Compares byte by byte, ignoring case; strings of different lengths never match.
bool sameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

// The RTU name an address text begins with (after "!M" and the like), or "".
std::string rtuOfAddress(const std::string& address) {
  // Traced: "R1:S" gives "R1"; "!MR1:S" skips two characters and gives "R1"; "!!R1 x" gives "R1"
  // up to the blank, or up to the end when there is no blank; "!B…" and "!T…" give "", as does any
  // text without a colon.
  std::size_t start = 0;
  if (address.size() > 1 && address[0] == '!') {
    if (address[1] == 'B' || address[1] == 'b' || address[1] == 'T' || address[1] == 't') return {};
    start = 2;
    if (address[1] == '!') {
      const auto blank = address.find(' ');
      return address.substr(2, blank == std::string::npos ? std::string::npos : blank - 2);
    }
  }
  const auto colon = address.find(':', start);
  return colon == std::string::npos ? std::string{} : address.substr(start, colon - start);
}

std::string signalOfAddress(const std::string& address) {
  // The part after the first colon: "!MR1:S" gives "S", and text without a colon gives "".
  const auto colon = address.find(':');
  return colon == std::string::npos ? std::string{} : address.substr(colon + 1);
}

// Writes of gates the plant no longer has go with them.
void dropOrphanWrites(Plant& plant) {
  // A Write event is kept only while some gate still has its gate id.
  std::erase_if(plant.scenario, [&](const auto& event) {
    return event.action == Action::Write &&
           std::none_of(plant.gates.begin(), plant.gates.end(),
                        [&](const auto& g) { return g.id == event.gate; });
  });
}

std::string texts(const Plants& plants) {
  // The form feed between runs keeps the run boundaries in the text, so two lists compare equal
  // only run by run.
  std::string all;
  for (const auto& plant : plants) all += plantText(plant) + "\f";
  return all;
}

class Shrinker {
 public:
  Shrinker(const tools::Module& module, std::uint64_t seed, std::string invariant,
           std::size_t budget)
      : module_(module), seed_(seed), invariant_(std::move(invariant)), budget_(budget) {}

  // Whether the plants still break the invariant; keeps the detail of the last that did.
  bool fails(const Plants& plants) {
    // Once the budget is spent, every candidate counts as not failing, so cut and tryChange keep
    // what they have and shrink stops.
    if (evaluations_ >= budget_) return false;
    ++evaluations_;
    // Each evaluation is a full run of every plant in the list. detail_ takes the first violation
    // of the invariant that is found.
    const CaseReport report = runPlants(module_, plants, seed_);
    for (const auto& run : report.runs) {
      for (const auto& v : run.violations) {
        if (v.invariant == invariant_) {
          detail_ = v.detail;
          return true;
        }
      }
    }
    return false;
  }

  // Removes items of a list (chunks of halving size, then one by one) while the failure holds.
  template <typename Remove>
  bool cut(Plants& plants, std::size_t size, Remove remove) {
    bool any = false;
    // Chunks start at half the list, at least 1, and halve down to 1. For a size of 10 they are 5,
    // 2 and 1; for a size of 0 one empty pass runs.
    for (std::size_t chunk = std::max<std::size_t>(size / 2, 1);; chunk /= 2) {
      for (std::size_t start = 0; start < size;) {
        // The candidate is a copy, so a failed try leaves plants as they were.
        Plants candidate = plants;
        const std::size_t count = std::min(chunk, size - start);
        remove(candidate, start, count);
        // On success start stays put, because the following items have moved down into the removed
        // place; only the size shrinks.
        if (fails(candidate)) {
          plants = std::move(candidate);
          size -= count;
          any = true;
        } else {
          start += count;
        }
      }
      // The pass with chunk 1 is the last, because halving again would give 0, and a count of 0
      // would remove nothing and never move start forward.
      if (chunk == 1) break;
    }
    return any;
  }

  bool tryChange(Plants& plants, const std::function<void(Plants&)>& change) {
    Plants candidate = plants;
    change(candidate);
    // A change that leaves the text as it was, such as a setting already at its default, costs no
    // run.
    if (texts(candidate) == texts(plants)) return false;
    if (!fails(candidate)) return false;
    plants = std::move(candidate);
    return true;
  }

  void shrink(Plants& plants) {
    // Passes repeat while any step in the last pass kept a change.
    for (bool progress = true; progress && evaluations_ < budget_;) {
      progress = false;
      if (plants.size() > 1) {
        // Only the first run is tried for removal, so the order of the runs that remain is kept.
        progress |= tryChange(plants, [](Plants& p) { p.erase(p.begin()); });
      }
      for (std::size_t run = 0; run < plants.size(); ++run) {
        // The size is read before the call; the lambda works by run index on the candidate copy.
        progress |= cut(plants, plants[run].scenario.size(),
                        [run](Plants& p, std::size_t start, std::size_t count) {
                          auto& events = p[run].scenario;
                          events.erase(events.begin() + static_cast<std::ptrdiff_t>(start),
                                       events.begin() + static_cast<std::ptrdiff_t>(start + count));
                        });
        progress |= cut(plants, plants[run].gates.size(),
                        [run](Plants& p, std::size_t start, std::size_t count) {
                          auto& gates = p[run].gates;
                          gates.erase(gates.begin() + static_cast<std::ptrdiff_t>(start),
                                      gates.begin() + static_cast<std::ptrdiff_t>(start + count));
                          // Writes to the removed gates would otherwise point at gates that are
                          // gone.
                          dropOrphanWrites(p[run]);
                        });
        progress |= cut(
            plants, plants[run].rtus.size(),
            [run](Plants& p, std::size_t start, std::size_t count) {
              auto& plant = p[run];
              for (std::size_t i = start; i < start + count; ++i) {
                // Each name is copied before the erase_if calls, and the RTUs themselves are
                // erased only after the loop, so indices start to start+count still refer to the
                // same RTUs.
                const std::string name = plant.rtus[i].name;
                std::erase_if(plant.gates, [&](const auto& g) {
                  return sameName(rtuOfAddress(g.address), name);
                });
                std::erase_if(plant.scenario, [&](const auto& e) { return sameName(e.rtu, name); });
              }
              plant.rtus.erase(plant.rtus.begin() + static_cast<std::ptrdiff_t>(start),
                               plant.rtus.begin() + static_cast<std::ptrdiff_t>(start + count));
              dropOrphanWrites(plant);
            });
        // The RTU count is read again on each turn, because the RTU cut just before may have
        // shrunk it.
        for (std::size_t r = 0; r < plants[run].rtus.size(); ++r) {
          progress |= cut(plants, plants[run].rtus[r].signals.size(),
                          [run, r](Plants& p, std::size_t start, std::size_t count) {
                            auto& plant = p[run];
                            auto& rtu = plant.rtus[r];
                            for (std::size_t i = start; i < start + count; ++i) {
                              const std::string signal = rtu.signals[i].name;
                              // A gate goes only when both its RTU part and its signal part name
                              // the removed signal, so a signal of the same name on another RTU
                              // keeps its gates.
                              std::erase_if(plant.gates, [&](const auto& g) {
                                return sameName(rtuOfAddress(g.address), rtu.name) &&
                                       sameName(signalOfAddress(g.address), signal);
                              });
                              std::erase_if(plant.scenario, [&](const auto& e) {
                                return sameName(e.rtu, rtu.name) && sameName(e.signal, signal);
                              });
                            }
                            rtu.signals.erase(
                                rtu.signals.begin() + static_cast<std::ptrdiff_t>(start),
                                rtu.signals.begin() + static_cast<std::ptrdiff_t>(start + count));
                            dropOrphanWrites(plant);
                          });
        }
        // Settings back to their plain defaults, one at a time.
        progress |= tryChange(plants, [run](Plants& p) { p[run].timing.returnBuffers.reset(); });
        progress |= tryChange(plants, [run](Plants& p) { p[run].timing.replyLatency = 20; });
        progress |= tryChange(plants, [run](Plants& p) { p[run].timing.timeout = 5000; });
        progress |=
            tryChange(plants, [run](Plants& p) { p[run].startTime = {2025, 3, 1, 8, 0, 0}; });
      }
    }
  }

  [[nodiscard]] std::size_t evaluations() const { return evaluations_; }
  [[nodiscard]] const std::string& detail() const { return detail_; }

 private:
  const tools::Module& module_;
  std::uint64_t seed_;
  std::string invariant_;
  std::size_t budget_;
  std::size_t evaluations_ = 0;
  std::string detail_;
};

}  // namespace

Shrunk shrinkPlants(const tools::Module& module, std::vector<Plant> plants, std::uint64_t seed,
                    const std::string& invariant, std::size_t budget) {
  Shrinker shrinker(module, seed, invariant, budget);
  Shrunk result;
  // When the drawn plants do not fail, the result has no plants, which shrinkAndWrite reads as
  // "does not break". This first run counts against the budget.
  if (!shrinker.fails(plants)) return result;
  shrinker.shrink(plants);
  // With the budget spent this call runs nothing and returns false, and detail_ keeps the detail
  // of the last accepted candidate, which is these plants.
  shrinker.fails(plants);  // the detail of the smallest
  result.plants = std::move(plants);
  result.detail = shrinker.detail();
  result.evaluations = shrinker.evaluations();
  return result;
}

bool shrinkAndWrite(const tools::Module& module, const std::string& modulePath, std::uint64_t seed,
                    const std::string& invariant, const std::string& directory,
                    const std::string& self) {
  const SimCase drawn = drawCase(seed);
  std::printf("shrinking seed %llu (%s)...\n", static_cast<unsigned long long>(seed),
              invariant.c_str());
  std::fflush(stdout);
  // Uses the default budget of 2000 runs.
  Shrunk shrunk = shrinkPlants(module, drawn.runs, seed, invariant);
  if (shrunk.plants.empty()) {
    std::printf("  seed %llu does not break %s here\n", static_cast<unsigned long long>(seed),
                invariant.c_str());
    return false;
  }
  // One more run gives the report from which addExpectations states the failure; its result says
  // whether it could.
  const CaseReport report = runPlants(module, shrunk.plants, seed);
  const bool stated = addExpectations(shrunk.plants, report, invariant);

  // As tests/plants/ has them: NAME.toml, and NAME.before.toml run first in the same directory.
  std::filesystem::create_directories(directory);
  const std::string name = "sim-seed-" + std::to_string(seed);
  const std::size_t runs = shrunk.plants.size();
  std::vector<std::filesystem::path> paths;
  for (std::size_t i = 0; i < runs; ++i) {
    // With two runs this gives sim-seed-N.before.toml for the first and sim-seed-N.toml for the
    // second.
    paths.push_back(std::filesystem::path(directory) /
                    (name + (i + 1 < runs ? ".before" : "") + ".toml"));
  }
  std::string replay;
  std::string simulate = self;
  for (std::size_t i = 0; i < runs; ++i) {
    // With two runs the replay line reads "dedado run --virtual --plant A --dir DIR --fresh &&
    // dedado run --virtual --plant B --dir DIR".
    replay += (i > 0 ? " && " : "") + std::string("dedado run --virtual --plant ") +
              paths[i].string() +
              (runs > 1 ? std::string(" --dir DIR") + (i == 0 ? " --fresh" : "") : "");
    simulate += " --plant " + paths[i].string();
  }
  for (std::size_t i = 0; i < runs; ++i) {
    std::string heading = "Found by the seeded simulation: seed " + std::to_string(seed) +
                          ", invariant " + invariant + " (" + self + " --seed " +
                          std::to_string(seed) + ").\n" + shrunk.detail + "\nShrunk in " +
                          std::to_string(shrunk.evaluations) + " runs.\nReplay: " + replay +
                          "\nWith the invariants: " + simulate;
    if (runs > 1) {
      heading += "\nRun " + std::to_string(i + 1) + " of " + std::to_string(runs) +
                 " in one directory: each run finds the MSD file of the one before.";
    }
    if (!stated) {
      heading +=
          "\nNo expectation of a plant file states this invariant: replay it with the "
          "invariants.";
    }
    std::ofstream(paths[i]) << plantText(shrunk.plants[i], heading);
    std::printf("  wrote %s\n", paths[i].string().c_str());
  }
  std::printf("  %s\n  replay: %s\n  with the invariants: %s\n", shrunk.detail.c_str(),
              replay.c_str(), simulate.c_str());
  // The files are replayed only when an expectation was stated; otherwise writing them is success
  // enough.
  if (stated) {
    // The dedado command plays the files as the heading says, and its verdict must fail.
    std::error_code ignored;
    // A fresh directory for the replay, so that no MSD file from earlier runs is found; errors
    // from creating and removing it are ignored.
    const auto where = tools::makeUniqueDirectory(std::filesystem::temp_directory_path(),
                                                  "dedado-shrunk-", ignored);
    int code = 0;
    for (std::size_t i = 0; i < runs; ++i) {
      tools::RunOptions options;
      options.modulePath = modulePath;
      options.plantPath = std::filesystem::absolute(paths[i]).string();
      options.directory = where.string();
      // Only the first run starts fresh; each later run finds the MSD file left by the one before,
      // as the heading says.
      options.fresh = i == 0;
      options.virtualTime = true;
      options.view = tools::RunView::Lines;
      std::ostringstream out;
      std::ostringstream errors;
      // Only the exit code of the last run is kept and judged.
      code = tools::runPlant(options, out, errors);
    }
    std::filesystem::remove_all(where, ignored);
    std::printf("  dedado run --virtual on them: %s (exit code %d)\n",
                code == tools::EXIT_FAILED ? "the verdict fails, as the invariant did"
                                           : "the verdict does not fail",
                code);
    return code == tools::EXIT_FAILED;
  }
  return true;
}

}  // namespace dedado::simulation
