/*
 * Builds the text of a generated plant from a GeneratedPlant size. The text holds the network and
 * driver sections, then each RTU with its analog signals, then one gate per signal, then three
 * scenario events with matching expectations at the first RTU. makePlant writes that text to
 * standard output or to a file and turns the outcome into an exit code.
 */
#include "ops/plant_generator.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "text/exit_codes.h"

namespace dedado::tools {

namespace {

std::string rtuName(std::uint32_t index) {
  char text[8];
  // Index 0 gives "R001", so RTU names are numbered from one.
  std::snprintf(text, sizeof text, "R%03u", index + 1);
  return text;
}

std::string signalName(std::uint32_t index) {
  char text[16];
  // Index 4 gives "AI.S005.PV".
  std::snprintf(text, sizeof text, "AI.S%03u.PV", index + 1);
  return text;
}

}  // namespace

std::string generatePlant(const GeneratedPlant& size) {
  std::ostringstream out;
  // For example, 256 RTUs of 128 signals give 32768 gates.
  const std::uint32_t gates = size.rtus * size.signalsPerRtu;
  out << "# A generated plant: " << size.rtus << " RTUs of " << size.signalsPerRtu
      << " analog signals, one gate each (" << gates << " gates).\n"
      << "# Made by `dedado make-plant --rtus " << size.rtus << " --signals " << size.signalsPerRtu
      << "`.\n"
      << "#\n"
      << "# Each gate is a single read: the driver waits 8 ms after each request, so one scan of\n"
      << "# all gates takes about " << (gates * 8 + 999) / 1000 << " s of plant time. The run"
      << " length stays that of the\n"
      << "# scenario unless --seconds says otherwise.\n\n"
      << "[network]\nlatency_ms = 20\nreturn_buffers = 64\nstart_time = 2025-03-01T08:00:00\n\n"
      << "[driver]\nalarms = true\nrbe = true\nrbe_rate = 10\n";
  for (std::uint32_t r = 0; r < size.rtus; ++r) {
    out << "\n[[rtu]]\nname = \"" << rtuName(r) << "\"\naddress = " << r + 1
        << "\ndb_version = 1\nrbe = true\nrbe_rate = 10\n";
    for (std::uint32_t s = 0; s < size.signalsPerRtu; ++s) {
      // Each signal's msd is s + 1. Its value is (r + 1) * 1000 + s, so RTU index 1, signal 3
      // starts at 2003.0.
      out << "  [[rtu.signal]]\n  name = \"" << signalName(s) << "\"\n  msd = " << s + 1
          << "\n  type = \"analog\"\n  value = " << (r + 1) * 1000 + s << ".0\n";
      // Only the first signal gets a high limit, set 500 above its start value. The event at 12 s
      // sets R001's first signal to 1750, which exceeds the limit of 1500 and raises the expected
      // alarm.
      if (s == 0) out << "  high = " << (r + 1) * 1000 + 500 << ".0\n";
    }
  }
  out << "\n";
  for (std::uint32_t r = 0; r < size.rtus; ++r) {
    for (std::uint32_t s = 0; s < size.signalsPerRtu; ++s) {
      // A gate's id is r * signalsPerRtu + s, so ids run from 0 to gates - 1 without gaps, and
      // gate g reads signal g of R001 when g is below signalsPerRtu.
      out << "[[gate]]\nid = " << r * size.signalsPerRtu + s << "\nname = \"" << rtuName(r) << "_S"
          << s + 1 << "\"\naddress = \"" << rtuName(r) << ":" << signalName(s)
          << "\"\ntype = \"analog\"\n";
    }
  }
  // The scenario: a write, a change that RBE reports and an alarm, all at the first RTU.
  const std::uint32_t written = size.signalsPerRtu > 1 ? 1 : 0;
  // These are gates 1 and 2, which belong to R001's second and third signals. With fewer signals
  // they fall back, so with a single signal every event and expectation uses gate 0.
  const std::uint32_t reported = size.signalsPerRtu > 2 ? 2 : written;
  out << "\n[[event]]\nat = 5\naction = \"write\"\ngate = " << written << "\nvalue = 42.0\n"
      << "\n[[event]]\nat = 8\naction = \"set\"\nrtu = \"" << rtuName(0) << "\"\nsignal = \""
      << signalName(reported) << "\"\nvalue = 7.5\n"
      << "\n[[event]]\nat = 12\naction = \"set\"\nrtu = \"" << rtuName(0) << "\"\nsignal = \""
      << signalName(0) << "\"\nvalue = 1750.0\n";
  // The alarm's stamp is the plant's start time plus the event's 12 s. Each window opens at its
  // event's time.
  out << "\n[[expect]]\nkind = \"write\"\ngate = " << written << "\nresult = \"done\"\n"
      << "\n[[expect]]\nkind = \"rbe\"\ngate = " << reported
      << "\nvalue = 7.5\nafter = 8\nby = 25\n"
      << "\n[[expect]]\nkind = \"alarm\"\ngate = 0\nvalue = 1750.0\n"
      << "stamp = 2025-03-01T08:00:12.000\nafter = 12\nby = 20\n";
  return out.str();
}

int makePlant(const GeneratedPlant& size, const std::optional<std::string>& output,
              std::ostream& out, std::ostream& errors) {
  const std::string text = generatePlant(size);
  if (!output) {
    out << text << std::flush;
    // A failed write to standard output gives EXIT_USAGE.
    return out ? EXIT_PASSED : EXIT_USAGE;
  }
  // An existing file is truncated and overwritten.
  std::ofstream file(*output, std::ios::trunc);
  file << text;
  // The file is closed before the stream state is checked, so a failure on the final flush is also
  // reported.
  file.close();
  if (!file) {
    errors << "dedado make-plant: cannot write " << *output << "\n";
    return EXIT_USAGE;
  }
  return EXIT_PASSED;
}

}  // namespace dedado::tools
