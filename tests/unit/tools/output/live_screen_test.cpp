// The live view's screen as text: every panel with what the run saw, fitted to any terminal size
// without wrapping, colour only when asked for, and cut text that stays valid UTF-8.

#include "output/live_screen.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "text/cp437.h"
#include "text/run_text.h"

namespace dedado::tools {
namespace {

// Returns true when any line contains the text anywhere. Checks therefore do not depend on the row
// a panel lands on.
bool holds(const std::vector<std::string>& lines, const std::string& text) {
  return std::ranges::any_of(lines,
                             [&](const auto& l) { return l.find(text) != std::string::npos; });
}

// The alarm's RTU time as the screen shows it: the time of day in local time.
std::string timeOfDay(std::int32_t time, std::uint16_t ms) {
  // isoStamp joins date and time with 'T'. The part after it is what the alarm column shows.
  const std::string iso = isoStamp(time, ms);
  return iso.substr(iso.find('T') + 1);
}

constexpr std::int32_t ALARM_TIME = 1740816012;  // 2025-03-01 08:00:12 UTC

LiveModel plantSeen() {
  LiveModel model;
  model.heading = "plant demo.toml: 2 RTUs, 3 gates";
  // Times in the model are milliseconds: now 23400 and end 70000 show as "clock 23.4 s of 70 s".
  model.now = 23400;
  model.end = 70000;
  GateRow flow;
  flow.id = 13;
  flow.name = "W1_FLOW";
  flow.address = "WELLS:W1.FLOW.PV";
  flow.rtuAddress = 21;
  flow.rtuName = "WELLS";
  flow.kind = "signal";
  flow.read = "failed";
  flow.rtuValue = 150;
  flow.hostValue = 0.15;
  flow.msd = 0x0200;
  flow.flags = "MQ";
  flow.updatedAt = 19500;
  // high starts as a copy of flow, so it keeps MSD 0x0200, the kind and updatedAt 19500, shown as
  // 19.5 s. Its empty flags string shows as "none".
  GateRow high = flow;
  high.id = 11;
  high.name = "TK1_HIGH";
  high.address = "TK3:TK1.HIGH.SW";
  high.rtuAddress = 12;
  high.rtuName = "TK3";
  high.read = "done";
  high.rtuValue = 1;
  high.hostValue = 1;
  high.flags = "";
  // The alarm's RTU time, ALARM_TIME plus 500 ms, is expected at the row's end through timeOfDay.
  high.lastAlarm = HandedValue{12544, 11, ValueSource::Alarm, 1.0, 1.0, ALARM_TIME, 500};
  // refused has no RTU address, so its RTU cells show "-".
  GateRow refused;
  refused.id = 40;
  refused.name = "BEYOND";
  refused.address = "R1:A.B.C";
  refused.kind = "refused";
  model.gates = {high, flow, refused};
  RtuRow tanks;
  tanks.address = 12;
  tanks.name = "TK3";
  // rbeRate 100 shows as "10 s", so the rate counts tenths. lastRbeReport 20080 shows as 20.08 s.
  tanks.rbeRate = 100;
  tanks.rbeReports = 2;
  tanks.lastRbeReport = 20080;
  RtuRow wells;
  wells.address = 21;
  wells.name = "WELLS";
  // Setting failingSince turns the row to "OFFLINE since 20.184 s", while tanks, which lacks it,
  // shows online.
  wells.failingSince = 20184;
  wells.commErrors = 13;
  model.rtus = {tanks, wells};
  model.events = {"[  20.000 s] plant   RTU 21 (WELLS) goes offline",
                  "[  23.400 s] driver  DedADO: Got Comm Error for RTU 21"};
  return model;
}

TEST(LiveScreen, ShowsTheGatesTheRtusAndTheLatestEvents) {
  // The screen is 119 columns by 40 lines, without colour.
  const auto screen = drawLiveScreen(plantSeen(), 119, 40, false);
  EXPECT_TRUE(holds(screen, "dedado run  plant demo.toml: 2 RTUs, 3 gates  clock 23.4 s of 70 s"));
  EXPECT_TRUE(holds(screen,
                    "   13 W1_FLOW          WELLS:W1.FLOW.PV     21 WELLS failed        150"
                    "       0.15 0x0200 MQ    19.5 s -"));
  EXPECT_TRUE(holds(screen,
                    "   11 TK1_HIGH         TK3:TK1.HIGH.SW      12 TK3   done            1"
                    "          1 0x0200 none  19.5 s 1 " +
                        timeOfDay(ALARM_TIME, 500)));
  EXPECT_TRUE(
      holds(screen, "   40 BEYOND           R1:A.B.C             -        refused         -"));
  EXPECT_TRUE(holds(screen,
                    "       12 TK3         online                             0     10 s"
                    "           2     20.08 s"));
  EXPECT_TRUE(holds(screen, "       21 WELLS       OFFLINE since 20.184 s            13        -"));
  EXPECT_TRUE(holds(screen, "[  23.400 s] driver  DedADO: Got Comm Error for RTU 21"));

  LiveModel ended = plantSeen();
  // Once ended is set, the heading gives the end time and drops the key hint.
  ended.ended = true;
  const auto last = drawLiveScreen(ended, 119, 40, false);
  EXPECT_TRUE(holds(last, "ended at 23.4 s"));
  EXPECT_FALSE(holds(last, "Ctrl-C")) << "no key does anything once the run has ended";
}

// Before a gate's first read answers, its read cell says where it stands: compiled and waiting,
// or not compiled yet; only an address the driver refused shows "refused".
TEST(LiveScreen, AGateNotReadYetIsWaitingNeverRefused) {
  GateRow compiled;
  compiled.id = 1;
  compiled.name = "COMP_SUCT_PRESS";
  compiled.address = "COMP:SUCT.PRESS.PV";
  compiled.rtuAddress = 7;
  compiled.rtuName = "COMP";
  compiled.kind = "signal";
  GateRow notYet = compiled;
  notYet.id = 2;
  // notYet copies compiled but drops its RTU address and kind, as a gate not compiled yet would.
  notYet.rtuAddress.reset();
  notYet.kind = "-";
  GateRow refused = notYet;
  refused.id = 3;
  refused.kind = "refused";
  EXPECT_EQ(readCell(compiled), "waiting");
  EXPECT_EQ(readCell(notYet), "-");
  EXPECT_EQ(readCell(refused), "refused");
  // Once a read has a state, the cell shows that state instead of "waiting".
  compiled.read = "pending";
  EXPECT_EQ(readCell(compiled), "pending");

  LiveModel model = plantSeen();
  model.gates = {compiled, notYet};
  // compiled's read was set to "pending" above. Resetting it makes the row on screen show
  // "waiting".
  model.gates[0].read.reset();
  const auto screen = drawLiveScreen(model, 119, 40, false);
  EXPECT_TRUE(holds(screen, "    1 COMP_SUCT_PRESS  COMP:SUCT.PRESS.PV   7 COMP   waiting"));
  EXPECT_TRUE(holds(screen, "    2 COMP_SUCT_PRESS  COMP:SUCT.PRESS.PV   -        -      "));
  EXPECT_FALSE(holds(screen, "refused"));
}

TEST(LiveScreen, FitsEveryTerminalSizeWithoutWrapping) {
  LiveModel many = plantSeen();
  // The screen gets 63 gates, 12 RTUs and 32 events, far more than 24 lines hold.
  for (int i = 0; i < 60; ++i) many.gates.push_back(many.gates[0]);
  for (int i = 0; i < 10; ++i) many.rtus.push_back(many.rtus[1]);
  for (int i = 0; i < 30; ++i)
    many.events.push_back("[  30.000 s] host    event " + std::to_string(i));
  // "ÜBERDRUCK_" and ten box lines: cut within the box lines to fit its column.
  many.gates[0].name =
      "\xC3\x9C"
      "BERDRUCK_";
  // Each box line takes 3 bytes in UTF-8 but one column, so a cut by bytes could split a
  // character.
  for (int i = 0; i < 10; ++i) many.gates[0].name += "\xE2\x94\x80";

  struct Size {
    std::size_t width;
    std::size_t height;
  };
  // The sizes include degenerate ones, a single cell and 3 lines of 200 columns, where every line
  // must still fit.
  for (const Size size : {Size{119, 39}, Size{80, 24}, Size{40, 12}, Size{12, 5}, Size{1, 1},
                          Size{200, 3}, Size{300, 200}}) {
    for (const bool colour : {false, true}) {
      SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) +
                   (colour ? " colour" : ""));
      const auto screen = drawLiveScreen(many, size.width, size.height, colour);
      EXPECT_LE(screen.size(), size.height);
      for (const auto& line : screen) {
        EXPECT_LE(displayWidth(line), size.width) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos);
        // asUtf8 must return the line unchanged, so no line may end inside a multi-byte sequence.
        EXPECT_EQ(asUtf8(line), line) << "cut on a character, never inside one";
      }
      // Escape sequences add bytes but no width, so the coloured and plain screens must match in
      // line count and in each line's width.
      const auto plain = drawLiveScreen(many, size.width, size.height, false);
      ASSERT_EQ(screen.size(), plain.size()) << "colour changes no line";
      for (std::size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(displayWidth(screen[i]), displayWidth(plain[i]));
      }
    }
  }

  // On a terminal of 24 lines the panels share it: the latest events, every RTU panel line, and
  // the gates that fit, with how many more there are.
  const auto screen = drawLiveScreen(many, 119, 24, false);
  // The name column is 16 wide. "ÜBERDRUCK_" takes 10 columns, which leaves room for 6 of the 10
  // box lines.
  EXPECT_TRUE(holds(screen,
                    "   11 \xC3\x9C"
                    "BERDRUCK_\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80"
                    "\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80 TK3:"));
  ASSERT_EQ(screen.size(), 24u);
  // With 6 of the 63 gates shown, 57 remain. 8 of the 12 RTUs fit, and the 4 hidden ones are
  // copies of WELLS, all offline.
  EXPECT_TRUE(holds(screen, "and 57 more gates"));
  EXPECT_TRUE(holds(screen, "and 4 more RTUs, 4 of them offline"));
  // The events panel ends the screen with the latest event.
  EXPECT_EQ(screen.back(), "[  30.000 s] host    event 29");
  EXPECT_TRUE(holds(screen, "event 26")) << "four events at least";

  // A screen tall enough shows every gate and no "more".
  const auto tall = drawLiveScreen(many, 119, 200, false);
  EXPECT_FALSE(holds(tall, "more gates"));
  // Only the 60 pushed copies of TK1_HIGH match at column 6, because gates[0] was renamed.
  EXPECT_EQ(std::ranges::count_if(tall, [](const auto& l) { return l.find("TK1_HIGH ") == 6; }),
            60);
}

// The plain screen must hold no escape byte at all.
TEST(LiveScreen, ColourOnlyWhenAskedForAndWhereItMeansSomething) {
  const auto plain = drawLiveScreen(plantSeen(), 119, 40, false);
  for (const auto& line : plain) EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;

  const auto colour = drawLiveScreen(plantSeen(), 119, 40, true);
  // Bold red marks a failed read, a refused address and an offline RTU, and green marks an online
  // RTU.
  EXPECT_TRUE(holds(colour, "\x1b[1;31mfailed \x1b[0m")) << "a failed read in red";
  EXPECT_TRUE(holds(colour, "\x1b[1;31mrefused\x1b[0m"));
  EXPECT_TRUE(holds(colour, "\x1b[1;31mOFFLINE since 20.184 s"));
  EXPECT_TRUE(holds(colour, "\x1b[32monline"));
  EXPECT_FALSE(holds(colour, "\x1b[1;31mdone")) << "a done read stays plain";
  for (const auto& line : colour) {
    // Every colour is reset on its line, so nothing bleeds into the next.
    const auto set = line.rfind("\x1b[");
    // The last escape on a line must be the reset, so lines without colour carry no escape at all.
    if (set != std::string::npos) {
      EXPECT_EQ(line.substr(set, 4), "\x1b[0m") << line;
    }
  }
}

}  // namespace
}  // namespace dedado::tools
