// The seeded simulation's own parts: one seed draws one case, the draws reach what a campaign
// must reach, and a drawn plant written as a plant file reads back as the same plant.

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdlib>
#include <set>
#include <string>

#include "plant/plant_file.h"
#include "plant_draw.h"
#include "plant_text.h"

namespace dedado::simulation {
namespace {

using Action = standin::sim::ScenarioEvent::Action;

// Joins each run's plant text with a form feed, so two cases compare as one string, including
// their number of runs.
std::string caseText(const SimCase& drawn) {
  std::string text;
  for (const auto& plant : drawn.runs) text += plantText(plant) + "\f";
  return text;
}

TEST(SeededDraw, OneSeedDrawsOneCase) {
  // Includes the all-ones seed among the seeds that must draw the same case twice.
  for (const std::uint64_t seed : {1ULL, 2ULL, 77ULL, 0xFFFFFFFFFFFFFFFFULL}) {
    EXPECT_EQ(caseText(drawCase(seed)), caseText(drawCase(seed))) << seed;
  }
  // Two neighbouring seeds must draw different cases.
  EXPECT_NE(caseText(drawCase(5)), caseText(drawCase(6)));
}

// Over a few hundred seeds every range and every kind the campaign is meant to try turns up.
TEST(SeededDraw, TheDrawsReachEveryKindAndEdge) {
  std::set<std::size_t> rtuCounts;
  std::set<std::size_t> nameLengths;
  std::set<std::uint16_t> addresses;
  std::size_t fewestGates = 1000;
  std::size_t mostGates = 0;
  std::set<std::string> forms;
  std::set<Action> actions;
  std::set<std::string> malformed;
  std::set<bool> analog;
  bool twoRuns = false;
  bool fileText = false;
  bool lateReplies = false;
  bool buffers = false;
  bool twiceInARow = false;
  // Each set or flag gathers what the 400 seeds drew, and is checked only after the last seed.
  for (std::uint64_t seed = 1; seed <= 400; ++seed) {
    const SimCase drawn = drawCase(seed);
    twoRuns |= drawn.runs.size() == 2;
    for (const auto& plant : drawn.runs) {
      rtuCounts.insert(plant.rtus.size());
      for (const auto& rtu : plant.rtus) {
        nameLengths.insert(rtu.name.size());
        addresses.insert(rtu.address);
        for (const auto& signal : rtu.signals) analog.insert(signal.analog);
      }
      fewestGates = std::min(fewestGates, plant.gates.size());
      mostGates = std::max(mostGates, plant.gates.size());
      for (const auto& gate : plant.gates) {
        std::string form = "plain";
        // A form is "!" followed by the upper-cased second character, so "!m" and "!M" count as
        // one form; any other address counts as plain.
        if (gate.address[0] == '!') {
          form = "!" + std::string(1, static_cast<char>(std::toupper(
                                          static_cast<unsigned char>(gate.address[1]))));
        }
        forms.insert(form);
      }
      for (std::size_t e = 0; e < plant.scenario.size(); ++e) {
        const auto& event = plant.scenario[e];
        actions.insert(event.action);
        if (event.action == Action::Malformed) malformed.insert(event.kind);
        // Marks two adjacent Write events to the same gate at the same time.
        if (event.action == Action::Write && e > 0 &&
            plant.scenario[e - 1].action == Action::Write &&
            plant.scenario[e - 1].gate == event.gate && plant.scenario[e - 1].at == event.at) {
          twiceInARow = true;
        }
      }
      fileText |= plant.driver.fileText.has_value();
      lateReplies |= plant.timing.replyLatency > 5002;
      buffers |= plant.timing.returnBuffers.has_value();
    }
  }
  // The sets are ordered, so begin and rbegin are the smallest and largest RTU counts drawn: these
  // must be exactly 1 and 16.
  EXPECT_EQ(*rtuCounts.begin(), 1u);
  EXPECT_EQ(*rtuCounts.rbegin(), 16u);
  EXPECT_EQ(nameLengths, (std::set<std::size_t>{1, 2, 3, 4}));
  // Both ends of the 16-bit address range, and the values next to them, must each be drawn at
  // least once.
  for (const int edge : {0, 1, 0xFFFE, 0xFFFF}) {
    EXPECT_TRUE(addresses.contains(static_cast<std::uint16_t>(edge))) << "RTU address " << edge;
  }
  // Every plant has at least 5 gates and at most 300, and some plant has more than 250.
  EXPECT_GE(fewestGates, 5u);
  EXPECT_LE(mostGates, 300u);
  EXPECT_GT(mostGates, 250u);
  EXPECT_EQ(forms, (std::set<std::string>{"plain", "!M", "!A", "!C", "!Q", "!B", "!!", "!T"}));
  // The 15 distinct scenario actions must all occur.
  EXPECT_EQ(actions.size(), 15u) << "every scenario action";
  EXPECT_EQ(malformed.size(), std::size(standin::sim::MALFORMED_KINDS));
  EXPECT_EQ(analog.size(), 2u);
  EXPECT_TRUE(twoRuns);
  EXPECT_TRUE(fileText);
  EXPECT_TRUE(lateReplies);
  EXPECT_TRUE(buffers);
  EXPECT_TRUE(twiceInARow);
}

// What the dedado command reads from the file is what the seed drew: the text of the plant read
// back is the text written. A plant the loader refuses is refused with its line and column.
TEST(PlantText, ADrawnPlantReadsBackAsWritten) {
  for (std::uint64_t seed = 1; seed <= 150; ++seed) {
    for (const auto& plant : drawCase(seed).runs) {
      const std::string text = plantText(plant, "seed " + std::to_string(seed));
      const auto loaded = standin::plant::parsePlant(text, "drawn.toml");
      // A refused plant passes only if its error starts with "drawn.toml:" and has a further colon
      // from index 11 on, just past that prefix, so that a line and a column follow the file name.
      if (!loaded.plant) {
        EXPECT_EQ(loaded.error.rfind("drawn.toml:", 0), 0u) << loaded.error;
        EXPECT_NE(loaded.error.find(':', 11), std::string::npos) << loaded.error;
        continue;
      }
      // The round trip is judged on text: a loaded plant written with the same heading must give
      // the exact text that was read.
      EXPECT_EQ(plantText(*loaded.plant, "seed " + std::to_string(seed)), text) << seed;
    }
  }
}

TEST(PlantText, FloatsReadBackToTheirBits) {
  // The values include negative zero, a subnormal, the smallest normal float, both finite
  // extremes, and 16777217.0f, which as a float is 16777216.
  for (const float value : {0.1f, -0.0f, 1e-40f, FLT_MIN, FLT_MAX, -FLT_MAX, 16777217.0f, 123.456f,
                            -1000.25f, 0.3333333f}) {
    const std::string text = floatText(value);
    // The text is read back as a double and narrowed to float, and the two floats must have the
    // same bits, so even the sign of -0.0 must survive.
    const auto back = static_cast<float>(std::strtod(text.c_str(), nullptr));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(back), std::bit_cast<std::uint32_t>(value)) << text;
    // A '.' or an 'e' must appear, so the text never reads as an integer.
    EXPECT_NE(text.find_first_of(".e"), std::string::npos) << text << " reads as an integer";
  }
}

}  // namespace
}  // namespace dedado::simulation
