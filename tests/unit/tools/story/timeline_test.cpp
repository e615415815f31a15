// The timeline's order and folding, and the journal that feeds it in the true order.

#include "story/timeline.h"

#include <gtest/gtest.h>

#include <sstream>

#include "outside/host_runtime.h"
#include "story/journal.h"
#include "support/standins.h"

namespace dedado::tools {
namespace {

TEST(Timeline, RepeatsWithinTheWindowAreFoldedAndSaidOnceTheyStop) {
  std::ostringstream out;
  Timeline timeline(out);
  for (std::uint64_t at = 20000; at <= 26000; at += 1000) timeline.show(at, "comm error");
  timeline.show(26500, "value");
  timeline.closeQuietFolds(27000);     // quiet for 1 s only: still open
  timeline.show(40000, "comm error");  // after the fold closes: shown again
  timeline.show(40000, "alarm");
  timeline.show(40100, "alarm");
  timeline.closeAllFolds(41000);
  EXPECT_EQ(out.str(),
            "[  20.000 s] comm error\n"
            "[  26.500 s] value\n"
            "[  40.000 s]   x6 more between 21.0 s and 26.0 s: comm error\n"
            "[  40.000 s] comm error\n"
            "[  40.000 s] alarm\n"
            "[  41.000 s]   x1 more at 40.1 s: alarm\n");
}

class JournalTest : public test::StandinTest {};

TEST_F(JournalTest, EntriesComeOutByTimeThenSequenceAndLaterOnesWait) {
  Journal journal(nullptr);
  const auto early = standin::clock::stamp();
  standin::clock::pause(500);
  err(32, "at 500");
  // The host's steps, noted by the gate each read: at 500, and one stamped earlier but noted
  // later, which goes before what happened after its stamp.
  journal.record(standin::clock::stamp(), ReadBegan{500});
  journal.record(early, ReadBegan{0});
  standin::clock::pause(500);
  err(32, "at 1000");
  journal.collect();
  // What the journal took, the stand-ins need not keep: a long run keeps no history there.
  EXPECT_TRUE(standin::host::log().empty());
  EXPECT_EQ(standin::host::logCount(), 2u) << "the lines keep their places";

  auto texts = [](const std::vector<Entry>& entries) {
    std::vector<std::string> result;
    for (const auto& e : entries) {
      if (const auto* line = std::get_if<standin::host::LogLine>(&e.what))
        result.push_back(line->text);
      if (const auto* fact = std::get_if<HostFact>(&e.what)) {
        result.push_back("note at " + std::to_string(std::get<ReadBegan>(*fact).gate));
      }
    }
    return result;
  };
  EXPECT_EQ(texts(journal.release(999)),
            (std::vector<std::string>{"note at 0", "at 500", "note at 500"}));
  EXPECT_EQ(texts(journal.release(999)), std::vector<std::string>{});
  EXPECT_EQ(texts(journal.releaseAll()), std::vector<std::string>{"at 1000"});
}

}  // namespace
}  // namespace dedado::tools
