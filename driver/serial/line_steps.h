#pragma once
// The steps of the line operations that every platform takes alike: completing a read from the
// platform's single reads, the result of one write, draining pending input, and the read time-out
// in milliseconds. The platform's calls come in as callables, so that tests can play them.
//
// A single read is `bool(std::uint8_t* into, std::uint16_t count, std::uint32_t& moved)`: false
// when the platform's read failed; otherwise `moved` bytes (at most `count`, 0 when the read
// time-out ran out) are in `into`.

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "serial/serial_line.h"

namespace dedado {

inline constexpr std::uint32_t OPEN_READ_TIMEOUT_MS = 1000;  // set by every open
inline constexpr std::int32_t PURGE_READ_TIMEOUT = 5;        // units of 10 ms, while draining
inline constexpr std::uint16_t PURGE_BLOCK_SIZE = 512;

// The read time-out of `tensOfMs` units of 10 ms in milliseconds: 0 for 0 or less (no negative
// wait), and at most the largest 32-bit count.
constexpr std::uint32_t readTimeoutMs(std::int32_t tensOfMs) {
  if (tensOfMs <= 0) return 0;
  const std::uint64_t milliseconds = std::uint64_t{static_cast<std::uint32_t>(tensOfMs)} * 10;
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(milliseconds, std::numeric_limits<std::uint32_t>::max()));
}

// ComWrite's result once the platform's write took `written` of `count` bytes.
constexpr std::int32_t writeOutcome(std::uint32_t count, std::uint32_t written,
                                    std::uint32_t* out) {
  if (out != nullptr) *out = written;
  return written == count ? COM_DONE : COM_SHORT;
}

// ComRead: single reads of the bytes still missing, each behind those already read, until all
// `count` are in; a read that fails or brings nothing ends it with COM_CALL_FAILED. `got`, when
// given, always holds the bytes read so far.
template <typename ReadOnce>
std::int32_t readAll(std::uint8_t* buffer, std::uint16_t count, std::uint32_t* got,
                     ReadOnce&& readOnce) {
  if (got != nullptr) *got = 0;
  std::uint16_t total = 0;
  while (total < count) {
    const auto missing = static_cast<std::uint16_t>(count - total);
    std::uint32_t moved = 0;
    if (!readOnce(buffer + total, missing, moved) || moved == 0) return COM_CALL_FAILED;
    total = static_cast<std::uint16_t>(total + std::min<std::uint32_t>(moved, missing));
    if (got != nullptr) *got = total;
  }
  return COM_DONE;
}

// ComPurge once it knows there is input to drop (or could not tell): a short read time-out, reads
// of whole blocks until one fails or brings less than a block, then the former time-out back
// (unless it could not be read). COM_PURGE_READ_FAILED when the last read failed.
// `setReadTimeout` is ComSetReadTimeout on the port.
template <typename SetReadTimeout, typename ReadOnce>
std::int32_t drainInput(SetReadTimeout&& setReadTimeout, ReadOnce&& readOnce) {
  const std::int32_t previous = setReadTimeout(PURGE_READ_TIMEOUT);
  std::array<std::uint8_t, PURGE_BLOCK_SIZE> scratch{};
  std::int32_t result = COM_DONE;
  for (;;) {
    std::uint32_t moved = 0;
    if (!readOnce(scratch.data(), PURGE_BLOCK_SIZE, moved)) {
      result = COM_PURGE_READ_FAILED;
      break;
    }
    if (moved < PURGE_BLOCK_SIZE) break;
  }
  if (previous != 0) setReadTimeout(previous);
  return result;
}

}  // namespace dedado
