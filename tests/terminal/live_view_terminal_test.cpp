// `dedado run` on a terminal, as a user sees it: the command runs in a pseudo-terminal of a
// private tmux server, on the test clock so that every run draws the same last screen; the test
// waits for the process to end (never for a time), then reads the screen back through tmux's
// terminal emulator: the gate table with its values, the RTU panel, the summary and the verdict,
// the cursor given back, and colour only without NO_COLOR.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include "support/fresh_directory.h"

namespace dedado {
namespace {

// How long a run may take before the test gives up on it (the run itself takes about a second).
constexpr int RUN_LIMIT_SECONDS = 90;

// The standard output of a shell command; its exit status in `status`.
std::string outputOf(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  std::array<char, 4096> buffer{};
  std::size_t got = 0;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    out.append(buffer.data(), got);
  const int result = pclose(pipe);
  if (status != nullptr) *status = result;
  return out;
}

struct Screen {
  std::string text;         // every line, the scrolled-off ones too
  std::string withEscapes;  // the same with the colour attributes as escape sequences
  std::string exitLine;     // "exit 0"
  std::string cursorShown;  // "1" when the cursor is visible
};

class LiveViewInATerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    // The pane stays when its command ends, so that its last screen can be read.
    std::ofstream(config_) << "set -g remain-on-exit on\nset -g history-limit 10000\n";
  }

  void TearDown() override {
    if (started_) std::system((tmux_ + " kill-server >/dev/null 2>&1").c_str());
  }

  // Runs the command line in a 120 x 40 terminal with `environment` (env's arguments) and reads
  // the screen once the command has ended.
  Screen run(const std::string& environment, const std::string& arguments) {
    const std::string exitFile = (directory_.path() / "exit").string();
    const std::string channel = "dedado-run-ended";
    // The pane keeps its terminal after the run (cat reads from it until the server ends), so
    // that the cursor's state is still the run's.
    const std::string command = "env " + environment + " " + DEDADO_CLI_PATH + " " + arguments +
                                "; echo \"exit $?\" > " + exitFile + "; " + tmux_ +
                                " wait-for -S " + channel + "; cat";
    started_ = true;
    const int created = std::system(
        (tmux_ + " -f " + config_.string() + " new-session -d -x 120 -y 40 '" + command + "'")
            .c_str());
    EXPECT_EQ(created, 0) << "tmux new-session";
    int waited = -1;
    outputOf("timeout " + std::to_string(RUN_LIMIT_SECONDS) + " " + tmux_ + " wait-for " + channel,
             &waited);
    EXPECT_EQ(waited, 0) << "the run did not end within " << RUN_LIMIT_SECONDS << " s";

    Screen screen;
    screen.text = outputOf(tmux_ + " capture-pane -p -S -");
    screen.withEscapes = outputOf(tmux_ + " capture-pane -p -e -S -");
    std::ifstream exited(exitFile);
    std::getline(exited, screen.exitLine);
    screen.cursorShown = outputOf(tmux_ + " display-message -p '#{cursor_flag}'");
    return screen;
  }

  test::FreshDirectory directory_;
  std::filesystem::path config_ = directory_.path() / "tmux.conf";
  // A server of the test's own, that no other test or user's tmux meets: its socket lives in the
  // test's directory and goes with it.
  std::string socket_ = (directory_.path() / "tmux").string();
  std::string tmux_ = "tmux -S " + socket_;
  bool started_ = false;
};

std::string module() {
  return std::string("--module ") + DEDADO_MODULE_PATH;
}

TEST_F(LiveViewInATerminal, TheLastScreenShowsTheGatesTheRtusAndTheVerdict) {
  const Screen screen = run("NO_COLOR=", "run --virtual " + module());
  EXPECT_EQ(screen.exitLine, "exit 0") << screen.text;
  const std::string& text = screen.text;

  // One last screen, drawn over the ones before: its heading once, then the whole gate table.
  const auto heading = text.find("dedado run  plant ");
  ASSERT_NE(heading, std::string::npos) << text;
  EXPECT_EQ(text.find("dedado run  plant ", heading + 1), std::string::npos) << text;
  EXPECT_NE(text.find("3 RTUs, 30 gates  ended at 70 s", heading), std::string::npos);
  EXPECT_NE(text.find(" gate name             address              RTU      read          raw "
                      "host value MSD    MACQ updated alarm, RTU time"),
            std::string::npos)
      << text;
  EXPECT_TRUE(std::regex_search(
      text, std::regex(R"(\n +2 COMP_DISCH_PRESS COMP:DISCH\.PRESS\.PV +7 COMP +done +1455 +1455 )"
                       R"(0x0111 none +\d+\.\d s 1455 \d\d:\d\d:08\.000\n)")))
      << text;
  EXPECT_TRUE(std::regex_search(
      text,
      std::regex(R"(\n +5 COMP_RUNNING +COMP:COMP\.RUN\.ST +7 COMP +done +1 +1 0x0120 MQ )")));
  EXPECT_TRUE(std::regex_search(
      text,
      std::regex(R"(\n +13 W1_FLOW +WELLS:W1\.FLOW\.PV +21 WELLS done +150 +0\.15 0x0200 )")));
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(\n +30 WELLS_POLL_MSD +!!WELLS )")))
      << "every gate on the last screen";
  EXPECT_TRUE(
      std::regex_search(text, std::regex(R"(\n +21 WELLS +online +60 +10 s +2 +50\.08 s\n)")))
      << "the RTU panel";
  EXPECT_NE(text.find("latest events\n"), std::string::npos);
  EXPECT_NE(text.find("] driver  DedADO: ShutDown Receive thread\n"), std::string::npos);

  // Below it, the summary and the verdict as the lines have them.
  const auto summary = text.find("\nsummary\n", heading);
  ASSERT_NE(summary, std::string::npos);
  EXPECT_NE(text.find("writes: 5: 4 done, 1 refused, 0 failed", summary), std::string::npos);
  EXPECT_NE(text.find("PASSED: all 14 expectations hold", summary), std::string::npos);
  EXPECT_EQ(screen.cursorShown, "1\n") << "the cursor is given back";

  // Colour where it means something: it shows in the captured attributes. An empty NO_COLOR asks
  // for nothing.
  EXPECT_NE(screen.withEscapes.find("\x1b["), std::string::npos);
}

TEST_F(LiveViewInATerminal, NoColorGivesNoColourAndFailuresStillShow) {
  // WELLS fails from 20 s: at 30 s it is still offline and its gates' reads have failed.
  const Screen screen = run("NO_COLOR=1", "run --virtual --seconds 30 " + module());
  EXPECT_EQ(screen.exitLine, "exit 3") << "the expectations after 30 s are not decided";
  EXPECT_TRUE(
      std::regex_search(screen.text, std::regex(R"(\n +21 WELLS +OFFLINE since 20\.184 s +\d+ )")))
      << screen.text;
  EXPECT_TRUE(std::regex_search(screen.text, std::regex(R"(\n +13 W1_FLOW .* failed )")));
  EXPECT_NE(screen.text.find("NOT DECIDED: "), std::string::npos);
  EXPECT_EQ(screen.withEscapes.find('\x1b'), std::string::npos) << screen.withEscapes;
  EXPECT_EQ(screen.cursorShown, "1\n");
}

TEST_F(LiveViewInATerminal, LinesAreStillThereForTheAsking) {
  const Screen screen = run("-u NO_COLOR", "run --virtual --view lines " + module());
  EXPECT_EQ(screen.exitLine, "exit 0");
  EXPECT_EQ(screen.text.find("dedado run  plant "), std::string::npos);
  EXPECT_NE(screen.text.find("plant   RTU 21 (WELLS) goes offline"), std::string::npos);
  EXPECT_NE(screen.text.find("gates as the host last read them"), std::string::npos);
  EXPECT_NE(screen.text.find("PASSED: all 14 expectations hold"), std::string::npos);
}

}  // namespace
}  // namespace dedado
