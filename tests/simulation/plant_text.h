#pragma once
// A plant written as a plant file, so that `dedado run --virtual --plant FILE` plays exactly the
// plant a seed drew: every float is written so that it reads back to the same bits.

#include <string>

#include "plant/plant.h"

namespace dedado::simulation {

// The file's text; `heading` (may be empty) opens it as comment lines.
std::string plantText(const standin::plant::Plant& plant, const std::string& heading = {});

// A float as plant files write it: the shortest text that reads back (through a double, as the
// plant loader reads numbers) to the same bits, always with a point or exponent.
std::string floatText(float value);

}  // namespace dedado::simulation
