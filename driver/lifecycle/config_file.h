#pragma once
// The configuration file "dedADO.int": lines searched for "ALARM" and "RBE" switch alarm and RBE
// handling on and set the RBE scan rate. Read once per start-up, after the defaults are set.

#include <cstddef>

#include "lifecycle/config_lines.h"
#include "platform/file_system.h"
#include "state/vpi_state.h"

namespace dedado {

inline constexpr char CONFIG_FILE[] = "dedADO.int";
// The most of the file that is read: a configuration is a few short lines, and a file that never
// ends (a link to /dev/zero) must not hold start-up.
inline constexpr std::size_t CONFIG_FILE_MAX = 4096;

// Reads the file and sets `alarmsOn`, `rbeOn` and `rbeRate`: 1 when it was read, 0 when it is
// missing or refused (not a regular file, or unreadable: logged). Lines beyond the first
// CONFIG_FILE_MAX bytes, and the line those bytes cut, are not read (logged).
int readConfigFile(VpiState& state);
int readConfigFile(VpiState& state, const platform::FileSystem& files);

}  // namespace dedado
