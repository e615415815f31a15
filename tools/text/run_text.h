#pragma once
// The words and number formats of the main job's output, in one place so that the timeline, the
// summary and the verdict say the same thing the same way.

#include <cstdint>
#include <ctime>
#include <string>

namespace dedado::tools {

// "[  12.345 s]": the clock time of a timeline line.
std::string clockStamp(std::uint64_t milliseconds);
// "12.345 s", "5 s": a time or duration in text.
std::string seconds(std::uint64_t milliseconds);

// What a read answered: "done", "pending" (no value yet) or "failed" (a communication failure).
const char* readResultWord(std::int32_t result);
// The same with its explanation, for the timeline: "pending (no value yet)".
std::string readResultText(std::int32_t result);
// What a write answered: "done", "refused" or "failed".
const char* writeResultWord(std::int32_t result);
// What a compile answered: "accepted" or "refused".
const char* compileResultWord(std::int32_t result);

// "signal", "block", "M bit" ...
const char* kindName(std::int32_t kind);

// A number as people read it: "1455", "0.15", "12.6".
std::string number(double value);

// A number for scripts: the shortest text that reads back as the same value ("0.15", "412.5").
std::string exactNumber(double value);
// A value that travelled as a 32-bit float, for scripts: the shortest text that reads back as the
// same float ("12.6", where the double it became reads 12.600000381469727). A value no float
// holds is written as exactNumber writes it.
std::string floatNumber(double value);

// "RTU 21 (WELLS)", or "RTU 21" when the name is not known.
std::string rtuLabel(std::uint16_t address, const std::string& name);

// An RTU time stamp as the host took it (seconds of local time and milliseconds), in ISO form:
// "2025-03-01T08:00:08.040". A time the C library cannot show gives "time <seconds>".
std::string isoStamp(std::int32_t time, std::uint16_t milliseconds);
// The same with the local time's offset from UTC, as ISO 8601 has it:
// "2025-03-01T08:00:08.040+01:00".
std::string isoStampWithOffset(std::int32_t time, std::uint16_t milliseconds);
// A moment of the wall clock in local time with its offset from UTC: "2026-12-13T14:40:00+01:00".
std::string isoWallClock(std::time_t time);

}  // namespace dedado::tools
