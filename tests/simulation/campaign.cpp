/*
 * Runs the driver simulation from the command line in one of three modes: plant files played in
 * order, one seed played in this process, or a campaign that spreads seeds over forked worker
 * processes. In a campaign each worker plays every jobs-th seed and reports on a pipe in begin,
 * fail and end lines. The parent polls all pipes, folds the lines into totals, and counts a worker
 * that dies inside a seed as a crash and one that stays too long on a seed as a hang, restarting
 * it past that seed. At the end it prints the totals and each failure with a replay command, and
 * with --shrink forks one shrink per invariant failure.
 */
#include "campaign.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "case_run.h"
#include "plant/plant_file.h"
#include "plant_text.h"
#include "shrink.h"

namespace dedado::simulation {

namespace {

using Clock = std::chrono::steady_clock;

// Real-time limit for one seed in a worker; past it the parent kills the worker and records a
// hang.
constexpr int SEED_LIMIT_SECONDS = 120;

// seed selects the single-seed mode, and plantFiles the plant-file mode; seeds and minutes bound a
// campaign, which plays 100 seeds when neither is given.
struct Options {
  std::string module = DEDADO_MODULE_PATH;
  std::optional<std::uint64_t> seed;
  std::uint64_t from = 1;
  std::optional<std::uint64_t> seeds;
  std::optional<double> minutes;
  // The runs spend most of their real time handing the test clock between the host's thread and
  // the driver's receive thread: two workers a core keep the cores busy.
  unsigned jobs = 2 * std::max(1u, std::thread::hardware_concurrency());
  // In a campaign, every twice-th seed by its place in the sequence runs with runCase's third
  // argument true; 0 turns that off for all of them.
  std::uint64_t twice = 10;
  std::optional<std::string> plants;
  std::optional<std::string> shrinkTo;
  std::vector<std::string> plantFiles;
  bool stopAtFirst = false;
  // argv[0], printed in replay commands.
  std::string self;
};

// Each byte is xored in and the hash multiplied, so the same text always gives the same starting
// seed; the shift keeps the result below 2^48.
std::uint64_t textSeed(const std::string& text) {
  std::uint64_t hash = 0xCBF29CE484222325ULL;
  for (const char c : text) {
    hash ^= static_cast<std::uint8_t>(c);
    hash *= 0x100000001B3ULL;
  }
  return hash >> 16;  // room to count on from it
}

// Only a whole decimal string passes: "12" does, while "12x", "" and out-of-range values fail; the
// minus test is there because strtoull would accept "-1" and wrap it to the largest value.
bool parseNumber(const char* text, std::uint64_t& value) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long parsed = std::strtoull(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || text[0] == '-') return false;
  value = parsed;
  return true;
}

// An unknown word, or an option whose value is missing or bad, returns nullopt and the caller
// prints usage. "--jobs 0" fails this way: number succeeds but value > 0 does not, and no other
// branch matches "--jobs".
std::optional<Options> parse(int argc, char** argv) {
  Options o;
  o.self = argv[0];
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // next consumes the following argument by advancing i, so the loop does not see it again as an
    // option.
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    auto number = [&](std::uint64_t& into) {
      const char* text = next();
      return text != nullptr && parseNumber(text, into);
    };
    std::uint64_t value = 0;
    if (arg == "--seed" && number(value)) {
      o.seed = value;
    } else if (arg == "--seeds" && number(value)) {
      o.seeds = value;
    } else if (arg == "--from" && number(value)) {
      o.from = value;
    } else if (arg == "--rotating") {
      const char* text = next();
      if (text == nullptr) return std::nullopt;
      o.from = textSeed(text);
    } else if (arg == "--minutes") {
      const char* text = next();
      if (text == nullptr) return std::nullopt;
      char* end = nullptr;
      o.minutes = std::strtod(text, &end);
      // !(x > 0) rejects NaN as well as zero and negative values.
      if (end == text || *end != '\0' || !(*o.minutes > 0)) return std::nullopt;
    } else if (arg == "--jobs" && number(value) && value > 0) {
      o.jobs = static_cast<unsigned>(value);
    } else if (arg == "--twice" && number(value)) {
      o.twice = value;
    } else if (arg == "--module") {
      const char* text = next();
      if (text == nullptr) return std::nullopt;
      o.module = text;
    } else if (arg == "--plants") {
      const char* text = next();
      if (text == nullptr) return std::nullopt;
      o.plants = text;
    } else if (arg == "--shrink") {
      const char* text = next();
      if (text == nullptr) return std::nullopt;
      o.shrinkTo = text;
    } else if (arg == "--plant") {
      const char* text = next();
      if (text == nullptr) return std::nullopt;
      o.plantFiles.emplace_back(text);
    } else if (arg == "--stop-at-first") {
      o.stopAtFirst = true;
    } else {
      return std::nullopt;
    }
  }
  return o;
}

// 1500 ms prints as "1.500 s".
std::string secondsText(std::uint64_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(ms) / 1000.0);
  return text;
}

// One line of a worker's report: no newline inside.
std::string oneLine(std::string text) {
  // takeLine reads one report per line, so a newline inside a violation's detail would split it
  // into a line the parent misreads.
  for (auto& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

// ---- one seed in this process ---------------------------------------------------------------

void describeCase(const SimCase& drawn) {
  std::printf("seed %llu: %zu run%s\n", static_cast<unsigned long long>(drawn.seed),
              drawn.runs.size(), drawn.runs.size() > 1 ? "s in one directory" : "");
  for (std::size_t r = 0; r < drawn.runs.size(); ++r) {
    const auto& plant = drawn.runs[r];
    std::size_t signals = 0;
    for (const auto& rtu : plant.rtus) signals += rtu.signals.size();
    std::printf("  run %zu: %zu RTUs, %zu signals, %zu gates, %zu scenario events\n", r + 1,
                plant.rtus.size(), signals, plant.gates.size(), plant.scenario.size());
  }
}

void printViolation(const CaseReport& report, const Options& options) {
  std::size_t run = 0;
  // firstViolation also sets run to the index of the run that holds it, printed one-based.
  const Violation* v = report.firstViolation(&run);
  if (v == nullptr) return;
  std::printf("  FAILED %s after step %zu at %s (run %zu of %zu):\n    %s\n", v->invariant.c_str(),
              v->step, secondsText(v->at).c_str(), run + 1, report.runs.size(), v->detail.c_str());
  std::printf("  replay: %s --seed %llu\n", options.self.c_str(),
              static_cast<unsigned long long>(report.seed));
}

void writePlants(const std::string& directory, const std::vector<standin::plant::Plant>& plants,
                 std::uint64_t seed, const std::string& heading) {
  std::filesystem::create_directories(directory);
  for (std::size_t i = 0; i < plants.size(); ++i) {
    // Each plant gets its own file, named from the seed, its index and the plant count.
    const auto path = std::filesystem::path(directory) / plantFileName(seed, i, plants.size());
    std::ofstream(path) << plantText(plants[i], heading);
    std::printf("  wrote %s\n", path.string().c_str());
  }
}

// Exit status 2 when the module cannot load, 1 on a violation, 0 when every invariant held.
int oneSeed(const Options& options) {
  const tools::Module module(options.module);
  if (!module.loaded()) {
    std::fprintf(stderr, "dedado_simulate: %s\n", module.error().c_str());
    return 2;
  }
  const SimCase drawn = drawCase(*options.seed);
  describeCase(drawn);
  const CaseReport report = runCase(module, drawn, options.twice > 0);
  if (!report.refused.empty()) {
    std::printf("  the plant loader refused the drawn plant: %s\n", report.refused.c_str());
  }
  for (std::size_t r = 0; r < report.runs.size(); ++r) {
    const auto& run = report.runs[r];
    std::printf(
        "  run %zu: %s, %zu host steps, %s of plant time, %llu invariant checks, "
        "journal %016llx\n",
        r + 1, run.started ? "started" : "not started", run.steps,
        secondsText(run.virtualMs).c_str(), static_cast<unsigned long long>(run.checks),
        static_cast<unsigned long long>(run.journal));
  }
  if (options.plants) {
    // The plants the run reported are written when there are any; otherwise the drawn ones.
    writePlants(*options.plants, report.plants.empty() ? drawn.runs : report.plants, *options.seed,
                "seed " + std::to_string(*options.seed));
  }
  if (report.firstViolation() == nullptr) {
    std::printf("  every invariant held\n");
    return 0;
  }
  printViolation(report, options);
  // Only the first violation's invariant is shrunk.
  if (options.shrinkTo) {
    shrinkAndWrite(module, options.module, *options.seed, report.firstViolation()->invariant,
                   *options.shrinkTo, options.self);
  }
  return 1;
}

// Plant files played in order in one directory, with the invariants.
int plantFiles(const Options& options) {
  const tools::Module module(options.module);
  if (!module.loaded()) {
    std::fprintf(stderr, "dedado_simulate: %s\n", module.error().c_str());
    return 2;
  }
  // Every file is loaded before any plant runs, and one that fails to load ends the mode with
  // status 2.
  std::vector<standin::plant::Plant> plants;
  for (const auto& file : options.plantFiles) {
    auto loaded = standin::plant::loadPlantFile(file);
    if (!loaded.plant) {
      std::fprintf(stderr, "dedado_simulate: %s\n", loaded.error.c_str());
      return 2;
    }
    plants.push_back(std::move(*loaded.plant));
  }
  const CaseReport report = runPlants(module, plants, 0);
  // Each run is paired with the file at the same position for its report line.
  for (std::size_t r = 0; r < report.runs.size(); ++r) {
    std::printf("%s: %zu host steps, %llu invariant checks\n", options.plantFiles[r].c_str(),
                report.runs[r].steps, static_cast<unsigned long long>(report.runs[r].checks));
  }
  std::size_t run = 0;
  if (const Violation* v = report.firstViolation(&run)) {
    std::printf("  FAILED %s after step %zu at %s (%s):\n    %s\n", v->invariant.c_str(), v->step,
                secondsText(v->at).c_str(), options.plantFiles[run].c_str(), v->detail.c_str());
    return 1;
  }
  std::printf("  every invariant held\n");
  return 0;
}

// ---- the campaign: worker processes ----------------------------------------------------------

struct Failure {
  std::uint64_t seed = 0;
  std::string invariant;
  std::string text;  // what the worker said, or how it died
};

// Only the parent updates the totals, from worker lines; seeds counts each seed that ended,
// crashed or hung.
struct Totals {
  std::uint64_t seeds = 0;
  std::uint64_t refused = 0;
  std::uint64_t checks = 0;
  std::uint64_t steps = 0;
  std::uint64_t virtualMs = 0;
  std::map<std::string, std::uint64_t> byInvariant;
  std::vector<Failure> failures;
};

// The worker: plays seeds from + k, from + k + jobs ... from index `start` on, and says on `out`
// what each gave.
[[noreturn]] void work(const Options& options, unsigned k, std::uint64_t start, int out,
                       Clock::time_point deadline) {
  // Each worker loads its own module after the fork.
  const tools::Module module(options.module);
  FILE* report = fdopen(out, "w");
  if (!module.loaded() || report == nullptr) {
    std::fprintf(stderr, "dedado_simulate: %s\n", module.error().c_str());
    std::_Exit(3);
  }
  for (std::uint64_t index = start;; ++index) {
    // Worker k of J plays nth = index * J + k: with J = 4, worker 1 plays nth 1, 5, 9 ... and the
    // seed is from + nth.
    const std::uint64_t nth = index * options.jobs + k;
    if (options.seeds && nth >= *options.seeds) break;
    if (options.minutes && Clock::now() >= deadline) break;
    const std::uint64_t seed = options.from + nth;
    // begin is flushed before the seed runs, so if the process dies inside it the parent knows
    // which seed to blame.
    std::fprintf(report, "begin %llu %llu\n", static_cast<unsigned long long>(seed),
                 static_cast<unsigned long long>(index));
    std::fflush(report);
    // twice is chosen by nth, not by seed, so the same positions in the sequence run twice
    // whatever from is.
    const bool twice = options.twice > 0 && nth % options.twice == 0;
    const CaseReport result = runCase(module, drawCase(seed), twice);
    std::string counts;
    for (const auto& run : result.runs) {
      for (const auto& [name, count] : run.checksByInvariant) {
        counts += " " + name + "=" + std::to_string(count);
      }
    }
    std::uint64_t virtualMs = 0;
    for (const auto& run : result.runs) virtualMs += run.virtualMs;
    // Each invariant the seed broke, at its first breach.
    std::set<std::string> said;
    for (std::size_t run = 0; run < result.runs.size(); ++run) {
      for (const Violation& v : result.runs[run].violations) {
        if (!said.insert(v.invariant).second) continue;
        std::fprintf(report, "fail %llu %s run %zu, step %zu, %s: %s\n",
                     static_cast<unsigned long long>(seed), v.invariant.c_str(), run + 1, v.step,
                     secondsText(v.at).c_str(), oneLine(v.detail).c_str());
      }
    }
    // The end line holds the seed, ran or refused, checks, steps, plant milliseconds, then
    // name=count pairs; takeLine reads the fields in that order.
    std::fprintf(report, "end %llu %s %llu %zu %llu%s\n", static_cast<unsigned long long>(seed),
                 !result.refused.empty() ? "refused" : "ran",
                 static_cast<unsigned long long>(result.checks()), result.steps(),
                 static_cast<unsigned long long>(virtualMs), counts.c_str());
    std::fflush(report);
  }
  std::fclose(report);
  // _Exit skips static destructors and atexit handlers in the forked copy of the parent.
  std::_Exit(0);
}

struct Worker {
  unsigned k = 0;
  pid_t pid = -1;
  int fd = -1;
  std::string buffer;
  std::optional<std::uint64_t> seed;  // the seed under way
  std::uint64_t index = 0;            // its place in this worker's sequence
  // When the current seed began, measured against SEED_LIMIT_SECONDS.
  Clock::time_point since;
  std::string errors;  // the file its standard error goes to
  bool hung = false;   // killed for staying too long on its seed
};

void startWorker(const Options& options, Worker& w, std::uint64_t start,
                 Clock::time_point deadline) {
  int fds[2];
  if (pipe(fds) != 0) {
    std::perror("pipe");
    std::exit(2);
  }
  // Flushing before the fork keeps text still buffered in the parent from being written a second
  // time by the child.
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    // Each side closes the pipe end it does not use, so the parent's read returns 0 once the child
    // has gone.
    close(fds[0]);
    const int errors = open(w.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (errors >= 0) dup2(errors, STDERR_FILENO);
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) dup2(quiet, STDOUT_FILENO);
    // work never returns, so the child does not fall through into the parent's code below.
    work(options, w.k, start, fds[1], deadline);
  }
  close(fds[1]);
  w.pid = pid;
  w.fd = fds[0];
  w.buffer.clear();
  w.seed.reset();
  // start is the index in the worker's sequence where it resumes, so a restart skips the seeds
  // already played.
  w.index = start;
  w.hung = false;
}

// Returns the last `lines` lines, each on its own indented line; a missing file gives an empty
// string.
std::string tailOf(const std::string& path, std::size_t lines) {
  std::ifstream in(path);
  std::vector<std::string> all;
  for (std::string line; std::getline(in, line);) all.push_back(line);
  std::string text;
  for (std::size_t i = all.size() > lines ? all.size() - lines : 0; i < all.size(); ++i) {
    text += "\n      " + all[i];
  }
  return text;
}

// begin sets the seed under way and its start time; end clears it and advances index, so a later
// death is blamed only on a seed between its begin and end.
void takeLine(const std::string& line, Worker& w, Totals& totals, bool verbose) {
  std::istringstream in(line);
  std::string word;
  in >> word;
  if (word == "begin") {
    std::uint64_t seed = 0;
    in >> seed >> w.index;
    w.seed = seed;
    w.since = Clock::now();
  } else if (word == "fail") {
    Failure f;
    in >> f.seed >> f.invariant;
    // getline keeps the rest of the line, leading space included, as the failure text.
    std::getline(in, f.text);
    if (verbose) {
      std::printf("seed %llu FAILED %s:%s\n", static_cast<unsigned long long>(f.seed),
                  f.invariant.c_str(), f.text.c_str());
      std::fflush(stdout);
    }
    totals.failures.push_back(std::move(f));
  } else if (word == "end") {
    std::uint64_t seed = 0;
    std::string how;
    std::uint64_t checks = 0;
    std::uint64_t steps = 0;
    std::uint64_t virtualMs = 0;
    in >> seed >> how >> checks >> steps >> virtualMs;
    ++totals.seeds;
    if (how == "refused") ++totals.refused;
    totals.checks += checks;
    totals.steps += steps;
    totals.virtualMs += virtualMs;
    for (std::string count; in >> count;) {
      const auto eq = count.find('=');
      if (eq != std::string::npos) {
        totals.byInvariant[count.substr(0, eq)] += std::stoull(count.substr(eq + 1));
      }
    }
    w.seed.reset();
    ++w.index;
  }
}

int campaign(const Options& options) {
  const auto began = Clock::now();
  // Without --minutes the deadline is the start itself, but work only looks at it when minutes is
  // set.
  const auto deadline = began + std::chrono::milliseconds(
                                    static_cast<long long>(options.minutes.value_or(0) * 60000));
  Options o = options;
  if (!o.seeds && !o.minutes) o.seeds = 100;
  // The scratch directory is named by the parent's pid, so concurrent campaigns keep their
  // workers' error files apart.
  const auto scratch =
      std::filesystem::temp_directory_path() / ("dedado-simulate-" + std::to_string(getpid()));
  std::filesystem::create_directories(scratch);
  std::vector<Worker> workers(o.jobs);
  for (unsigned k = 0; k < o.jobs; ++k) {
    workers[k].k = k;
    workers[k].errors = (scratch / ("worker-" + std::to_string(k) + ".err")).string();
    startWorker(o, workers[k], 0, deadline);
  }
  Totals totals;
  bool stopping = false;
  auto lastProgress = Clock::now();
  std::size_t running = workers.size();
  while (running > 0) {
    std::vector<pollfd> fds;
    for (const auto& w : workers) {
      if (w.fd >= 0) fds.push_back({w.fd, POLLIN, 0});
    }
    // Waits up to 1 s for any pipe; the timeout lets the hang check and the progress line run even
    // while every worker is silent.
    poll(fds.data(), fds.size(), 1000);
    for (auto& w : workers) {
      if (w.fd < 0) continue;
      char chunk[4096];
      pollfd one{w.fd, POLLIN, 0};
      // Each pipe is polled again with a zero timeout, so a read never blocks on a worker with
      // nothing to say.
      if (poll(&one, 1, 0) > 0) {
        const ssize_t got = read(w.fd, chunk, sizeof chunk);
        if (got > 0) {
          w.buffer.append(chunk, static_cast<std::size_t>(got));
          // Only whole lines are taken; a partial line stays in the buffer until the rest arrives.
          for (auto nl = w.buffer.find('\n'); nl != std::string::npos; nl = w.buffer.find('\n')) {
            takeLine(w.buffer.substr(0, nl), w, totals, true);
            w.buffer.erase(0, nl + 1);
          }
          if (o.stopAtFirst && !totals.failures.empty()) stopping = true;
          // A worker that just sent data skips the hang check in this pass.
          continue;
        }
        // The worker's end: finished, or died inside a seed.
        close(w.fd);
        // Reaching here means read returned 0 or failed: the pipe has ended.
        w.fd = -1;
        int status = 0;
        waitpid(w.pid, &status, 0);
        const bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        // A seed still under way means the worker died between begin and end: it counts as a
        // crash, and the worker restarts at index + 1, past that seed.
        if (w.seed && !stopping) {
          Failure f;
          f.seed = *w.seed;
          f.invariant = "crash";
          f.text = WIFSIGNALED(status)
                       ? " the worker died of signal " + std::to_string(WTERMSIG(status))
                       : " the worker exited with " + std::to_string(WEXITSTATUS(status));
          f.text +=
              " (a sanitizer report, or the test clock's stall report):" + tailOf(w.errors, 12);
          std::printf("seed %llu FAILED crash:%s\n", static_cast<unsigned long long>(f.seed),
                      f.text.c_str());
          std::fflush(stdout);
          totals.failures.push_back(std::move(f));
          ++totals.seeds;
          if (o.stopAtFirst) stopping = true;
          if (!stopping) {
            startWorker(o, w, w.index + 1, deadline);
            continue;
          }
        } else if (w.hung && !stopping) {
          startWorker(o, w, w.index, deadline);
          continue;
        } else if (!clean && !w.hung && !stopping) {
          std::fprintf(stderr, "dedado_simulate: worker %u could not run:%s\n", w.k,
                       tailOf(w.errors, 5).c_str());
        }
        --running;
        continue;
      }
      // A seed that takes too long in real time: the worker hangs.
      if (w.seed && Clock::now() - w.since > std::chrono::seconds(SEED_LIMIT_SECONDS)) {
        kill(w.pid, SIGKILL);
        Failure f;
        f.seed = *w.seed;
        f.invariant = "hang";
        f.text = " over " + std::to_string(SEED_LIMIT_SECONDS) + " s of real time on one seed";
        std::printf("seed %llu FAILED hang:%s\n", static_cast<unsigned long long>(f.seed),
                    f.text.c_str());
        totals.failures.push_back(std::move(f));
        ++totals.seeds;
        w.seed.reset();
        ++w.index;
        w.hung = true;
      }
    }
    if (Clock::now() - lastProgress > std::chrono::seconds(60)) {
      lastProgress = Clock::now();
      const double elapsed = std::chrono::duration<double>(lastProgress - began).count();
      std::printf("... %llu seeds in %.0f s (%.2f/s), %zu failures\n",
                  static_cast<unsigned long long>(totals.seeds), elapsed,
                  static_cast<double>(totals.seeds) / elapsed, totals.failures.size());
      std::fflush(stdout);
    }
    // Killing the remaining workers ends their pipes, so the loop drains down to running == 0.
    if (stopping) {
      for (auto& w : workers) {
        if (w.fd >= 0) kill(w.pid, SIGKILL);
      }
    }
  }
  std::filesystem::remove_all(scratch);

  const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
  std::printf("\ndedado_simulate: %llu seeds from %llu on %u workers in %.1f s: %.2f seeds/s\n",
              static_cast<unsigned long long>(totals.seeds),
              static_cast<unsigned long long>(o.from), o.jobs, seconds,
              seconds > 0 ? static_cast<double>(totals.seeds) / seconds : 0.0);
  std::printf(
      "  %llu invariant checks over %llu host steps and %.0f s of plant time; %llu seeds "
      "drew a plant the plant loader refused\n",
      static_cast<unsigned long long>(totals.checks), static_cast<unsigned long long>(totals.steps),
      static_cast<double>(totals.virtualMs) / 1000.0,
      static_cast<unsigned long long>(totals.refused));
  std::printf("  checks by invariant:");
  for (const auto& [name, count] : totals.byInvariant) {
    std::printf(" %s %llu;", name.c_str(), static_cast<unsigned long long>(count));
  }
  std::printf("\n");
  if (totals.failures.empty()) {
    std::printf("  every invariant held\n");
    return 0;
  }
  std::map<std::string, std::vector<std::uint64_t>> byInvariant;
  // A seed that broke several invariants is counted once among the failing seeds.
  std::set<std::uint64_t> seeds;
  for (const auto& f : totals.failures) {
    byInvariant[f.invariant].push_back(f.seed);
    seeds.insert(f.seed);
  }
  std::printf("  %zu failing seeds; broken invariants:\n", seeds.size());
  for (const auto& [name, list] : byInvariant) {
    std::printf("    %-14s %zu seeds, the first: %llu\n", name.c_str(), list.size(),
                static_cast<unsigned long long>(*std::min_element(list.begin(), list.end())));
  }
  std::printf("  each failure, at its first breach:\n");
  for (const auto& f : totals.failures) {
    std::printf("    seed %llu: %s:%s\n      replay: %s --seed %llu\n",
                static_cast<unsigned long long>(f.seed), f.invariant.c_str(), f.text.c_str(),
                o.self.c_str(), static_cast<unsigned long long>(f.seed));
  }
  if (o.shrinkTo) {
    for (const auto& f : totals.failures) {
      // Crashes and hangs are not invariants a rerun can shrink.
      if (f.invariant == "crash" || f.invariant == "hang") continue;
      std::fflush(stdout);
      // Each shrink runs in its own child, so a crash during shrinking ends only that child; its
      // exit status is not used.
      const pid_t pid = fork();
      if (pid == 0) {
        const tools::Module module(o.module);
        std::_Exit(shrinkAndWrite(module, o.module, f.seed, f.invariant, *o.shrinkTo, o.self) ? 0
                                                                                              : 1);
      }
      int status = 0;
      waitpid(pid, &status, 0);
    }
  }
  return 1;
}

}  // namespace

int campaignMain(int argc, char** argv) {
  const auto options = parse(argc, argv);
  if (!options) {
    std::fprintf(stderr,
                 "usage: dedado_simulate --seed S [--plants DIR] [--shrink DIR]\n"
                 "       dedado_simulate --plant FILE [--plant FILE2]\n"
                 "       dedado_simulate [--seeds N] [--from S | --rotating TEXT] [--minutes T] "
                 "[--jobs J] [--twice K] [--shrink DIR] [--stop-at-first] [--module PATH]\n");
    return 2;
  }
  // Plant files take precedence over --seed, and a campaign runs only when neither is given.
  if (!options->plantFiles.empty()) return plantFiles(*options);
  if (options->seed) return oneSeed(*options);
  return campaign(*options);
}

}  // namespace dedado::simulation
