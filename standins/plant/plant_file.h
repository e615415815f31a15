#pragma once
// Loads a plant from a TOML file. Every key is known or the file is refused; a refusal names the
// file, the line and column, and the problem, as in
//   demo-plant.toml:14:1: duplicate MSD 0x0010 in RTU RTU1 (also signal AI.FLOW.X)
//
// [network]   latency_ms, timeout_ms, time_sync_ms, return_buffers, start_time (a TOML local
//             date-time), net_file_version
// [driver]    alarms, rbe, rbe_rate (seconds)
// [[rtu]]     name, address, db_version, rbe, rbe_rate (seconds), rbe_names, alarm_status,
//             alarm_untimed, and its [[rtu.signal]] tables:
//             name, msd, type ("analog" or "logical"), value (number, or true/false),
//             bits (letters of "MACQ" that are set), read_only, inhibited, low, high (analog alarm
//             limits), alarm (logical: alarm on every change)
// [[gate]]    id, name, address, type ("analog" or "logical"), scale, offset
// [[event]]   at (seconds), action (set, bits, alarm, offline, online, lose_replies,
//             database_change, reinit, rer, shutdown, and write: the host writes `value` to
//             gate `gate`), rtu, signal, value, bits, count, gate
// [[expect]]  kind (write, read, outage, alarm, rbe, relearn), gate, rtu, at, after, by (seconds),
//             result, value, host_value, flags, stamp (a TOML local date-time), count, note; see
//             `Expectation` in plant.h
#include <optional>
#include <string>
#include <string_view>

#include "plant/plant.h"

namespace standin::plant {

struct LoadResult {
  std::optional<Plant> plant;
  std::string error;  // empty when the plant was loaded
};

LoadResult loadPlantFile(const std::string& path);

// The same from text; `sourceName` stands for the file in messages.
LoadResult parsePlant(std::string_view text, const std::string& sourceName);

}  // namespace standin::plant
