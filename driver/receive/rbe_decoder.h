#pragma once
// Report-by-exception messages: values an RTU sends on its own. Each reported value goes to its
// gate (found by RTU address and MSD, or by name through the host) and to the host; every report
// is acknowledged, and RBE init requests keep the RTUs reporting: one at each RTU's first report
// after start-up, one whenever an RTU asks, and one (mode 1) when the count of reports reaches
// RBE_INIT_LIMIT.

#include <cstdint>
#include <span>

#include "state/vpi_state.h"

namespace dedado {

inline constexpr std::int32_t RBE_INIT_LIMIT = 100;
inline constexpr std::uint8_t RBE_MODE_FULL = 2;     // at a first report, and on request
inline constexpr std::uint8_t RBE_MODE_REFRESH = 1;  // when the report count reaches the limit

// Decodes the RBE message in `rxHeader` and `rxData`.
void decodeRbe(VpiState& state);

// Decodes the RBE message whose body is `body`. Nothing is read beyond its end.
void decodeRbe(VpiState& state, std::span<const std::uint8_t> body);

// The acknowledgement of report `sequence` (08 01 seq), one try, no reply expected.
void sendRbeAck(const VpiState& state, std::uint16_t rtuAddress, std::uint8_t sequence);

// The init request (03 01 rateLo rateHi 01 mode 00 00 03), one try, a reply expected.
void sendRbeInit(const VpiState& state, std::uint16_t rtuAddress, std::uint8_t mode);

}  // namespace dedado
