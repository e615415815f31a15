#pragma once
// What each gate of a plant names, read from its address text the way the plant's own peers read
// it: the RTU by its network name (letter case aside, as OpenBSI looks names up), the signal by
// its name in that RTU (letter case aside, as the RTU compares names), and for a bit gate the
// plain gate it shares a slot with (the host's gate of that exact address text, the lowest id
// first, as the host stand-in answers the look-up).

#include <cstdint>
#include <map>
#include <optional>

#include "plant/plant.h"

namespace dedado::simulation {

struct GateTarget {
  enum class Form { Plain, Bit, Block, Poll, TimeSync, Other };
  Form form = Form::Other;
  std::optional<std::size_t> rtu;     // index into the plant's RTUs
  std::optional<std::size_t> signal;  // index into that RTU's signals
  char bit = 0;                       // 'M', 'A', 'C' or 'Q' for a bit gate
  std::optional<std::int32_t> slot;   // the gate id whose slot holds its value (plain: its own)

  // The signal whose values alone the gate may be handed.
  [[nodiscard]] bool namesSignal() const { return rtu && signal; }
};

std::map<std::int32_t, GateTarget> gateTargets(const standin::plant::Plant& plant);

}  // namespace dedado::simulation
