// The edges of a run, as a user meets them: a working directory the driver's files cannot be
// written in is refused before the driver starts; SIGTERM, SIGHUP and Ctrl-C end a real run (a
// child process, signalled by its id and waited on) with its summary and verdict, exit code 128 +
// the signal, and its directory gone; a closed output ends it quietly; directories that runs
// killed outright left behind are removed by the next run.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "run/run_command.h"
#include "support/fresh_directory.h"
#include "virtual_run.h"

namespace dedado::tools {
namespace {

using Outcome = VirtualRun;

Outcome runDemo(RunOptions options) {
  return runVirtually(std::move(options), DEDADO_EXAMPLES_DIR "/demo-plant.toml");
}

TEST(RunDirectory, ADirectoryTheDriversFilesCannotBeWrittenInIsAUsageError) {
  test::FreshDirectory here;
  std::ofstream("a-file") << "x";
  std::filesystem::create_directories("msd-taken/QelMSD.dat");
  struct Case {
    const char* directory;
    const char* says;
  };
  const Case cases[] = {
      {"a-file", "a-file is not a directory"},
      // procfs takes no new file, not even from root.
      {"/proc/1", "cannot run in /proc/1: a new file cannot be written there"},
      {"msd-taken", "QelMSD.dat there is a directory, so the driver could not save"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.directory);
    RunOptions options;
    options.directory = c.directory;
    const Outcome outcome = runDemo(options);
    EXPECT_EQ(outcome.code, EXIT_USAGE) << outcome.out << outcome.errors;
    EXPECT_NE(outcome.errors.find(c.says), std::string::npos) << outcome.errors;
    // Refused before the driver starts: no heading claims a file written, no verdict.
    EXPECT_EQ(outcome.out.find("dedADO.int written"), std::string::npos) << outcome.out;
    EXPECT_EQ(outcome.out.find("expectations"), std::string::npos) << outcome.out;
  }
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(RunVerdict, ARunCutShortLeavesExpectationsUndecidedNotFailed) {
  test::FreshDirectory here;
  RunOptions options;
  options.seconds = 20;
  const Outcome cut = runDemo(options);
  EXPECT_EQ(cut.code, EXIT_UNDECIDED) << cut.out;
  const std::string verdict = cut.out.substr(cut.out.find("\nverdict\n"));
  EXPECT_EQ(occurrences(verdict, "\n  ok     line "), 7u) << verdict;
  EXPECT_EQ(occurrences(verdict, "\n  open   line "), 7u) << verdict;
  EXPECT_EQ(occurrences(verdict, "FAILED"), 0u) << verdict;
  // Each expectation is listed once: the writes never played and the windows still open.
  EXPECT_EQ(occurrences(verdict, "line 519: "), 1u) << verdict;
  EXPECT_NE(verdict.find("not decided: never played: the run ended first"), std::string::npos);
  EXPECT_NE(verdict.find("NOT DECIDED: 7 of 14 expectations hold, none fails; 7 not decided "
                         "(lines 495, 501, 511, 519, 524, 531 and 539)"),
            std::string::npos)
      << verdict;

  options.format = RunFormat::Json;
  const Outcome json = runDemo(options);
  EXPECT_EQ(json.code, EXIT_UNDECIDED);
  EXPECT_NE(json.out.find("\"verdict\":\"undecided\",\"exit_code\":3"), std::string::npos);
  EXPECT_EQ(occurrences(json.out, "\"outcome\":\"undecided\""), 7u);
}

TEST(RunSummary, EveryRtuIsNamedAlsoTheQuietOnes) {
  test::FreshDirectory here;
  RunOptions options;
  options.seconds = 10;
  const Outcome run = runDemo(options);
  EXPECT_NE(run.out.find("    RTU 7 (COMP): 0 communication errors"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("    2 RTUs: 12 (TK3), 21 (WELLS): no communication error, no time-out, "
                         "no report and no alarm\n"),
            std::string::npos)
      << run.out;
}

TEST(RunVerdict, UntilDecidedEndsAfterTheScanThatDecidesTheLastExpectation) {
  test::FreshDirectory here;
  RunOptions options;
  options.untilDecided = true;
  const Outcome decided = runDemo(options);
  EXPECT_EQ(decided.code, EXIT_PASSED) << decided.out;
  // The last window closes at 60 s (the relearn, by = 60): the scan after it ends the run, not
  // the run length of 70 s.
  const auto at = decided.out.find(
      " s] host    every expectation is decided: the run ends after "
      "this scan (--until-decided)");
  ASSERT_NE(at, std::string::npos) << decided.out;
  EXPECT_EQ(decided.out.substr(at - 7, 3), " 60") << decided.out.substr(at - 12, 80);
  EXPECT_NE(decided.out.find("PASSED: all 14 expectations hold"), std::string::npos);
}

TEST(RunWrites, AWriteFromTheCommandLineIsPlayedAndAnsweredLikeTheScenarios) {
  test::FreshDirectory here;
  struct Parse {
    const char* text;
    bool good;
    std::uint64_t at;
  };
  for (const Parse p : {Parse{"4=1000@5", true, 5000}, Parse{"COMP_SPEED_SP=-2.5", true, 1000},
                        Parse{"4=1e3@0.25", true, 250}, Parse{"4=", false, 0},
                        Parse{"=5", false, 0}, Parse{"4=abc", false, 0}, Parse{"4=1@-1", false, 0},
                        Parse{"4=1@x", false, 0}, Parse{"4", false, 0}}) {
    std::string why;
    EXPECT_EQ(parseAdHocWrite(p.text, why).has_value(), p.good) << p.text;
    if (p.good) {
      EXPECT_EQ(parseAdHocWrite(p.text, why)->at, p.at) << p.text;
    } else {
      EXPECT_NE(why.find("GATE=VALUE@SECONDS"), std::string::npos) << why;
    }
  }

  RunOptions options;
  options.seconds = 8;
  std::string why;
  options.writes = {*parseAdHocWrite("COMP_SPEED_SP=1200@3", why), *parseAdHocWrite("12=1", why)};
  const Outcome run = runDemo(options);
  EXPECT_NE(run.out.find("17 scenario events (2 of them --write)"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("[   3.000 s] host    write 1200 to gate 4 COMP_SPEED_SP\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("[   1.000 s] host    write 1 to gate 12 LOAD_PUMP\n"), std::string::npos);
  EXPECT_NE(run.out.find("  writes: 3: 3 done, 0 refused, 0 failed"), std::string::npos);
  // The plant's expectation on its own write to gate 4 still means the write at 5 s.
  EXPECT_NE(run.out.find("done at 5.041 s (the write of 1000 began at 5 s)"), std::string::npos);

  options.writes = {*parseAdHocWrite("NO_SUCH_GATE=1", why)};
  const Outcome unknown = runDemo(options);
  EXPECT_EQ(unknown.code, EXIT_USAGE);
  EXPECT_NE(unknown.errors.find("--write NO_SUCH_GATE=1: the plant has no gate NO_SUCH_GATE"),
            std::string::npos)
      << unknown.errors;
}

// A `dedado run` of the demo plant in real time, in a child process whose temporary directory is
// `temporary`; its standard output and error come through pipes.
class ChildRun {
 public:
  ChildRun(const std::filesystem::path& temporary, const std::string& view) {
    int out[2];
    int err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::dup2(err[1], 2);
      ::close(out[0]);
      ::close(err[0]);
      ::setenv("TMPDIR", temporary.c_str(), 1);
      ::execl(DEDADO_COMMAND_PATH, DEDADO_COMMAND_PATH, "run", "--module", DEDADO_MODULE_PATH,
              "--plant", DEDADO_EXAMPLES_DIR "/demo-plant.toml", "--view", view.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }
  ~ChildRun() {
    if (out_ >= 0) ::close(out_);
    if (err_ >= 0) ::close(err_);
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  ChildRun(const ChildRun&) = delete;
  ChildRun& operator=(const ChildRun&) = delete;

  // Reads standard output until `text` has come (or it ends); returns all read so far.
  const std::string& readUntil(const std::string& text) {
    char buffer[4096];
    while (output_.find(text) == std::string::npos) {
      const ssize_t count = ::read(out_, buffer, sizeof buffer);
      if (count <= 0) break;
      output_.append(buffer, static_cast<std::size_t>(count));
    }
    return output_;
  }
  void closeOutput() {
    ::close(out_);
    out_ = -1;
  }
  // Waits for the process to end: its exit code, or -signal when a signal ended it. Both pipes
  // are read as the child writes them: a long report on standard error (a sanitizer's) must not
  // fill its pipe while this waits for the end of standard output.
  int wait() {
    char buffer[4096];
    while (out_ >= 0 || err_ >= 0) {
      pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) break;
      for (int i = 0; i < 2; ++i) {
        int& fd = i == 0 ? out_ : err_;
        if (fd < 0 || fds[i].revents == 0) continue;
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count <= 0) {
          ::close(fd);
          fd = -1;
        } else {
          (i == 0 ? output_ : errors_).append(buffer, static_cast<std::size_t>(count));
        }
      }
    }
    int status = 0;
    ::waitpid(pid_, &status, 0);
    waited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }
  [[nodiscard]] pid_t pid() const { return pid_; }
  [[nodiscard]] const std::string& errors() const { return errors_; }

  // The run's own directory, from its heading.
  std::filesystem::path directory() {
    const std::string& text = readUntil("\n  a fresh directory");
    const std::string word = "working directory ";
    const std::size_t at = text.find(word);
    if (at == std::string::npos) return {};
    const std::size_t end = text.find('\n', at);
    return text.substr(at + word.size(), end - at - word.size());
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  bool waited_ = false;
  std::string output_;
  std::string errors_;
};

TEST(RunSignals, EachEndsTheRunWithItsSummaryVerdictAndExitCodeAndRemovesItsDirectory) {
  test::FreshDirectory temporary;
  struct Case {
    int signal;
    const char* named;
  };
  for (const Case c : {Case{SIGTERM, "SIGTERM"}, Case{SIGHUP, "SIGHUP"}, Case{SIGINT, "Ctrl-C"}}) {
    SCOPED_TRACE(c.named);
    ChildRun child(temporary.path(), "lines");
    const std::filesystem::path directory = child.directory();
    ASSERT_TRUE(std::filesystem::is_directory(directory)) << directory;
    // Signalled once the driver has started, by its process id.
    child.readUntil("the driver started");
    ASSERT_EQ(::kill(child.pid(), c.signal), 0);
    const int code = child.wait();
    const std::string& out = child.readUntil("");
    EXPECT_EQ(code, 128 + c.signal) << out << child.errors();
    EXPECT_NE(out.find(std::string("interrupted (") + c.named + "): the run ends here"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("summary"), std::string::npos) << out;
    EXPECT_NE(out.find(std::string("interrupted (") + c.named + "): the verdict covers the run"),
              std::string::npos)
        << out;
    EXPECT_FALSE(std::filesystem::exists(directory)) << directory;
  }
}

TEST(RunSignals, AClosedOutputEndsTheRunQuietlyAndRemovesItsDirectory) {
  test::FreshDirectory temporary;
  ChildRun child(temporary.path(), "lines");
  const std::filesystem::path directory = child.directory();
  ASSERT_TRUE(std::filesystem::is_directory(directory)) << directory;
  child.closeOutput();  // as `| head` does once it has its lines
  const int code = child.wait();
  EXPECT_EQ(code, 128 + SIGPIPE);
  EXPECT_EQ(child.errors(), "");
  EXPECT_FALSE(std::filesystem::exists(directory)) << directory;
}

TEST(RunSignals, DirectoriesOfRunsWhoseProcessesEndedAreRemovedAndSaid) {
  test::FreshDirectory temporary;
  // The id of a process that has ended: a child that exits at once, waited on.
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ::waitpid(ended, nullptr, 0);
  const auto left = temporary.path() / ("dedado-run-" + std::to_string(ended) + "-AbC123");
  std::filesystem::create_directories(left / "sub");
  std::ofstream(left / "QelMSD.dat") << "x";
  // One of this very process, which exists, and one of another program: both kept.
  const auto alive = temporary.path() / ("dedado-run-" + std::to_string(::getpid()) + "-XyZ789");
  const auto other = temporary.path() / "dedado-run-Q1w2E3";
  std::filesystem::create_directories(alive);
  std::filesystem::create_directories(other);

  ::setenv("TMPDIR", temporary.path().c_str(), 1);
  const Outcome outcome = [] {
    RunOptions options;
    options.seconds = 1;
    return runDemo(options);
  }();
  ::unsetenv("TMPDIR");
  EXPECT_NE(outcome.out.find("removed 1 directory of earlier runs whose processes had ended "
                             "without removing them: " +
                             left.string()),
            std::string::npos)
      << outcome.out;
  EXPECT_FALSE(std::filesystem::exists(left));
  EXPECT_TRUE(std::filesystem::exists(alive));
  EXPECT_TRUE(std::filesystem::exists(other));
}

}  // namespace
}  // namespace dedado::tools
