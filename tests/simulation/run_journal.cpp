#include "run_journal.h"

#include <bit>
#include <cstdio>

#include "host/host_runtime.h"
#include "openbsi/openbsi.h"

namespace dedado::simulation {

namespace {

// Two uppercase digits per byte, high nibble first: bytes 0x0A 0xFF give "0AFF", and no bytes give
// "".
std::string hex(const std::uint8_t* bytes, std::size_t size) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 0x0F];
  }
  return text;
}

template <typename Bytes>
std::string hex(const Bytes& bytes) {
  return hex(bytes.data(), bytes.size());
}

std::string n(std::uint64_t value) {
  return std::to_string(value);
}

}  // namespace

// One FNV-1a step per byte: xor, then multiply by the FNV prime, wrapping modulo 2^64. The newline
// folded after each line keeps "ab" then "c" apart from "a" then "bc".
void RunJournal::line(const std::string& text) {
  for (const char c : text) {
    hash_ ^= static_cast<std::uint8_t>(c);
    hash_ *= 0x100000001B3ULL;
  }
  hash_ ^= '\n';
  hash_ *= 0x100000001B3ULL;
  ++entries_;
}

void RunJournal::add(standin::sim::Network& network, const HostStep& step) {
  // Each count rises by one per record folded, so the next call starts after the last record
  // already in the hash.
  for (const auto& l : standin::host::logSince(logSeen_)) {
    ++logSeen_;
    line("log " + n(l.stamp.sequence) + " " + thread(l.thread) + " " + std::to_string(l.level) +
         " " + l.text);
  }
  for (const auto& p : standin::host::putValuesSince(putsSeen_)) {
    ++putsSeen_;
    // The value is written as its bits, so 0.0 and -0.0 give different lines; a missing raw value
    // is written as "-".
    line("put " + n(p.stamp.sequence) + " " + n(p.stamp.at) + " " + std::to_string(p.gateId) + " " +
         n(std::bit_cast<std::uint64_t>(p.value)) + " " + std::to_string(p.time) + " " +
         n(p.milliseconds) + " " + (p.raw ? n(*p.raw) : std::string("-")));
  }
  for (const auto& s : standin::host::commStatusReportsSince(statusSeen_)) {
    ++statusSeen_;
    line("status " + n(s.stamp.sequence) + " " + std::to_string(s.rtuAddress) + " " +
         std::to_string(s.arg4) + " " + std::to_string(s.arg5));
  }
  for (const auto& m : standin::bsi::sentSince(sentSeen_)) {
    ++sentSeen_;
    line("sent " + n(m.sequence) + " " + n(m.at) + " " + thread(m.thread) + " " + hex(m.header) +
         " " + hex(m.data) + " " + std::to_string(m.result));
  }
  for (const auto& m : standin::bsi::receivedSince(receivedSeen_)) {
    ++receivedSeen_;
    line("received " + n(m.sequence) + " " + n(m.at) + " " + std::to_string(m.message.result) +
         " " + hex(m.message.header) + " " + hex(m.message.data));
  }
  for (const auto& h : network.happeningsSince(happeningsSeen_)) {
    ++happeningsSeen_;
    line("plant " + n(h.sequence) + " " + n(h.at) + " " + h.rtuName + " " + h.text);
  }
  // The signal's value is written as its 32 bits rather than as a decimal number.
  for (const auto& c : network.changesSince(changesSeen_)) {
    ++changesSeen_;
    line("signal " + n(c.sequence) + " " + n(c.at) + " " + std::to_string(c.rtuAddress) + " " +
         n(c.signal) + " " + n(std::bit_cast<std::uint32_t>(c.state.value)) + " " + n(c.state.msd) +
         " " + n(c.dbVersion));
  }
  // The step goes in last, after every record made up to its end.
  line("step " + std::to_string(static_cast<int>(step.kind)) + " " + std::to_string(step.gate) +
       " " + std::to_string(step.result) + " " + hex(step.cell) + " " + n(step.startedAt) + " " +
       n(step.endedAt) + " " + n(step.scan));
}

}  // namespace dedado::simulation
