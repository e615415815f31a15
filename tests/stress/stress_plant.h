#pragma once
// The gates of the stress program and the stream of messages the receive thread gets for them,
// with what each gate may hold as a result: the values and flags a message of the stream stores
// into it, and how a write to it may end. Every message is laid out from the message layouts by
// hand, independent of the driver's parse code.
//
// One RTU (7) with every gate's MSD learnt:
//   read gates    analog 100 to 107, logical 108 to 111: values by replies (single and block),
//                 RBE reports and alarms, with status flags; element errors set them pending;
//   write gates   "done" 200 to 203: empty replies only, so their flags change only by the
//                 host's confirmed bit writes; "refused" 210 (MI code) and 211 (another code);
//                 "failed" 220 (time-out) and 221 (comm error); "silent" 230, never answered.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "outside_stubs.h"
#include "state/vpi_state.h"

namespace dedado::stress {

inline constexpr std::uint16_t RTU = 7;
inline constexpr std::uint16_t DB_VERSION = 3;

struct GateModel {
  std::uint16_t id = 0;
  std::uint16_t msd = 0;
  bool logical = false;
  std::uint32_t initialValue = 0;
  std::uint8_t initialFlags = 0;
  std::vector<std::uint32_t> values;  // every value the slot can hold
  std::vector<std::uint8_t> flags;    // every flags byte the slot can hold
  bool commError = false;             // the stream reports a comm error for it
  std::vector<std::size_t> answers;   // where the stream answers a write to it

  bool mayHold(std::uint32_t value) const;
  bool mayShow(std::uint8_t flag, bool on) const;  // some flags byte has the bit as given
};

// How the stream answers writes to a gate, and so what every write to it returns: the stream
// answers each done, refused or failed gate many times over in 5000 messages, and a write waits
// for 5002 pauses of at least one message each (see outside_stubs.cpp), so only the silent gate's
// writes give up.
enum class WriteClass : std::uint8_t { DONE, REFUSED, FAILED, SILENT };
std::int32_t expectedWriteResult(WriteClass writeClass);

// The most messages, the stream cycling, from one answer to a write of the gate to the next.
std::size_t longestAnswerGap(const GateModel& gate, std::size_t streamSize);

struct Plant {
  std::vector<GateModel> readGates;  // analog first, then logical
  std::vector<GateModel> doneGates;  // answered by empty replies
  std::vector<GateModel> refusedGates;
  std::vector<GateModel> failedGates;
  GateModel silentGate;
  std::vector<StreamMessage> stream;

  const GateModel* readGate(std::uint16_t id) const;
  WriteClass writeClassOf(std::uint16_t id) const;
};

// The gates and their stream: `rounds` rounds of about a dozen messages each.
Plant buildPlant(std::size_t rounds);

// Binds every gate of the plant to its RTU with its MSD, version, value and flags, as a loaded
// MSD database leaves them; every gate stays pending until a reply arrives.
void bindGates(VpiState& state, const Plant& plant);

}  // namespace dedado::stress
