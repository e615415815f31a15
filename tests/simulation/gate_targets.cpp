/*
 * Reads each gate's address text into a GateTarget keyed by gate id: its form, the RTU and signal
 * it names, a bit letter, and the gate whose slot holds its value. Plain "NAME:SIGNAL" texts
 * resolve against RTU and signal names with letter case ignored, and a leading '!' picks the form
 * from the next character. A first pass maps each exact address text to its lowest gate id, and
 * the second pass needs that map complete because bit gates take their slot from it.
 */
#include "gate_targets.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace dedado::simulation {

namespace {

bool sameText(const std::string& a, const std::string& b) {
  // The size test must come first, because std::equal with three iterators reads as many
  // characters of b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

// The RTU and signal a plain address text names: "NAME:SIGNAL".
void resolvePlain(const standin::plant::Plant& plant, const std::string& text, GateTarget& target) {
  const auto colon = text.find(':');
  // Text with no colon leaves the target's RTU and signal unset.
  if (colon == std::string::npos) return;
  const std::string name = text.substr(0, colon);
  const std::string signal = text.substr(colon + 1);
  for (std::size_t r = 0; r < plant.rtus.size(); ++r) {
    // Each matching RTU overwrites the index, so of two names alike but for case the later one
    // wins; the signal index works the same way.
    if (!sameText(plant.rtus[r].name, name)) continue;
    target.rtu = r;
    const auto& signals = plant.rtus[r].signals;
    for (std::size_t s = 0; s < signals.size(); ++s) {
      if (sameText(signals[s].name, signal)) target.signal = s;
    }
  }
}

}  // namespace

std::map<std::int32_t, GateTarget> gateTargets(const standin::plant::Plant& plant) {
  // The host answers a look-up by address text with the lowest gate id of that exact text.
  std::map<std::string, std::int32_t> byAddress;
  for (const auto& gate : plant.gates) {
    // A repeated address keeps the smaller of the ids seen so far.
    auto [it, added] = byAddress.try_emplace(gate.address, gate.id);
    if (!added) it->second = std::min(it->second, gate.id);
  }
  std::map<std::int32_t, GateTarget> targets;
  for (const auto& gate : plant.gates) {
    // operator[] makes an entry for every gate, so a gate with empty text or an unknown letter
    // still appears, as Form::Other.
    GateTarget& target = targets[gate.id];
    const std::string& text = gate.address;
    if (text.empty()) continue;
    if (text[0] != '!') {
      target.form = GateTarget::Form::Plain;
      target.slot = gate.id;
      resolvePlain(plant, text, target);
      continue;
    }
    const char letter =
        text.size() > 1 ? static_cast<char>(std::toupper(static_cast<unsigned char>(text[1]))) : 0;
    switch (letter) {
      case 'M':
      case 'A':
      case 'C':
      case 'Q': {
        target.form = GateTarget::Form::Bit;
        target.bit = letter;
        // Drops the two-character prefix: "!mPUMP:AI.X" gives "PUMP:AI.X", which is resolved as a
        // plain text and looked up by that exact text.
        const std::string plain = text.substr(2);
        resolvePlain(plant, plain, target);
        if (const auto it = byAddress.find(plain); it != byAddress.end()) target.slot = it->second;
        break;
      }
      case 'B':
        target.form = GateTarget::Form::Block;
        break;
      case '!':
        target.form = GateTarget::Form::Poll;
        {
          // The RTU name runs from after "!!" to the first space: "!!ABC poll" gives "ABC".
          const std::string name = text.substr(
              2, text.find(' ') == std::string::npos ? std::string::npos : text.find(' ') - 2);
          for (std::size_t r = 0; r < plant.rtus.size(); ++r) {
            if (sameText(plant.rtus[r].name, name)) target.rtu = r;
          }
        }
        break;
      case 'T':
        target.form = GateTarget::Form::TimeSync;
        break;
      default:
        break;
    }
  }
  return targets;
}

}  // namespace dedado::simulation
