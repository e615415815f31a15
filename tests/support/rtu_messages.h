#pragma once
// Alarm and RBE message bodies laid out byte by byte from the RTU's side, for the decoders' tests,
// the benchmarks and the stress program. Written from the message layouts alone, independent of
// the driver's own parse steps.

#include <cstdint>
#include <string>
#include <vector>

#include "support/bytes.h"

namespace dedado::test {

struct AlarmSpec {
  std::uint16_t rtuAddress = 7;
  std::uint16_t dbVersion = 3;
  std::uint16_t msd = 0x40;
  std::uint16_t alarmFlags = 0;
  std::uint16_t dayNumber = 1;
  std::uint16_t timeOfDay = 0;
  std::uint8_t ticks = 0;
  float value = 0.0F;           // analog alarms only
  std::uint8_t statusByte = 0;  // with ALM_STATUS (0x0004)
  std::string name = "AI.FLOW.X";
  std::string text = "HIGH";
};

// One alarm record: 20 or 21 bytes (logical), 24 or 29 (analog) before its two texts.
inline Bytes alarmRecord(const AlarmSpec& a) {
  Bytes out;
  putU16(out, a.rtuAddress);
  putU16(out, a.dbVersion);
  putU16(out, a.msd);
  putU16(out, a.alarmFlags);
  out.push_back(0x01);  // priority, not interpreted
  putU16(out, a.dayNumber);
  putU16(out, a.timeOfDay);
  out.push_back(a.ticks);
  const bool status = (a.alarmFlags & 0x0004) != 0;
  if ((a.alarmFlags & 0x4000) != 0) {
    out.insert(out.end(), 6, 0xA5);
    if (status) out.push_back(a.statusByte);
  } else {
    putFloat(out, a.value);
    out.insert(out.end(), 6, 0xA5);
    if (status) {
      out.insert(out.end(), 4, 0xA5);
      out.push_back(a.statusByte);
    }
  }
  putText(out, a.name);
  putText(out, a.text);
  return out;
}

inline Bytes alarmMessage(const std::vector<AlarmSpec>& records) {
  Bytes out{0x00, static_cast<std::uint8_t>(records.size())};
  for (const auto& r : records) {
    const Bytes record = alarmRecord(r);
    out.insert(out.end(), record.begin(), record.end());
  }
  return out;
}

struct RbeElementSpec {
  std::uint16_t msd = 0x40;
  std::uint8_t status = 0x02;  // analog
  float value = 0.0F;
  std::string name = "AI.FLOW.X";
};

inline Bytes rbeReport(std::uint16_t rtuAddress, std::uint16_t dbVersion, std::uint8_t sequence,
                       bool names, const std::vector<RbeElementSpec>& elements,
                       std::uint8_t count) {
  Bytes out{0x85, 0x00};
  putU16(out, rtuAddress);
  putU16(out, dbVersion);
  out.insert(out.end(), 5, 0x5A);
  out.push_back(sequence);
  out.push_back(count);
  out.push_back(names ? 0x02 : 0x00);
  for (const auto& e : elements) {
    putU16(out, e.msd);
    out.push_back(e.status);
    if ((e.status & 0x02) != 0) putFloat(out, e.value);
    if (names) putText(out, e.name);
  }
  return out;
}

inline Bytes rbeReport(std::uint16_t rtuAddress, std::uint16_t dbVersion, std::uint8_t sequence,
                       bool names, const std::vector<RbeElementSpec>& elements) {
  return rbeReport(rtuAddress, dbVersion, sequence, names, elements,
                   static_cast<std::uint8_t>(elements.size()));
}

}  // namespace dedado::test
