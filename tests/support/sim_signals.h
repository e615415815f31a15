#pragma once
// A signal of a simulated RTU's database, for the plants the end-to-end tests build.

#include <cstdint>

#include "openbsi/sim_model.h"

namespace dedado::test {

inline standin::sim::Signal simSignal(const char* name, std::uint16_t msd, bool analog,
                                      float value) {
  standin::sim::Signal s;
  s.name = name;
  s.msd = msd;
  s.analog = analog;
  s.value = value;
  return s;
}

}  // namespace dedado::test
