#pragma once
// The configuration file "dedADO.int": lines searched for "ALARM" and "RBE" switch alarm and RBE
// handling on and set the RBE scan rate. Read once per start-up, after the defaults are set.

#include <cstddef>
#include <cstdio>
#include <span>

#include "state/vpi_state.h"

namespace dedado {

inline constexpr char CONFIG_FILE[] = "dedADO.int";
inline constexpr std::size_t CONFIG_LINE_SIZE = 136;  // 135 kept characters and the NUL

// Reads the file and sets `alarmsOn`, `rbeOn` and `rbeRate`: 1 when it was read, 0 when it
// could not be opened.
int readConfigFile(VpiState& state);

// Reads the next line into `line`, keeping only the characters 0x21 to 0x7F: 1 when the buffer
// holds a line to examine, 0 when reading is over. Characters beyond the 135th kept one are
// dropped (and logged), so nothing is written past the buffer.
int readConfigLine(std::FILE* file, std::span<char, CONFIG_LINE_SIZE> line);

// Applies one kept line to the settings.
void examineConfigLine(VpiState& state, const char* line);

}  // namespace dedado
