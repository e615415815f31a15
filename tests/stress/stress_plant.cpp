/*
 * Builds a synthetic plant for one RTU: gate models in five groups (read, done, refused, failed,
 * silent) and a stream of received messages that the stress stubs hand out in a cycle. buildPlant
 * drives a StreamWriter that appends each message and records, in the model of each gate it
 * touches, every value word and flag word that message may leave, plus the stream index of each
 * answer to a write gate. mayHold, mayShow, longestAnswerGap and writeClassOf answer questions
 * against those records, and bindGates loads the same models into a VpiState so the driver's gate
 * slots start as the models say.
 */
#include "stress_plant.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "state/gate_slot.h"
#include "state/tables.h"
#include "support/rtu_messages.h"

namespace dedado::stress {

namespace {

using test::Bytes;

// Message types, placed in header bytes 8 and 9 by headerOf.
constexpr std::uint16_t TYPE_REPLY = 0xFE60;
constexpr std::uint16_t TYPE_ALARM = 0xFEF1;
constexpr std::uint16_t TYPE_RBE = 0xFEF2;
constexpr std::uint16_t TYPE_SHUTDOWN = 0xFF01;
constexpr std::uint16_t TYPE_UNKNOWN = 0x1234;
// The message id used for RBE replies and reports and for a time-out that answers no write gate.
constexpr std::uint16_t ID_RBE = 0xFFFF;

// Result codes of stream entries; RX_MESSAGE entries carry a body, the others are appended by
// result with an empty body.
constexpr std::int32_t RX_MESSAGE = 1;
constexpr std::int32_t RX_EMPTY = 2;
constexpr std::int32_t RX_TIMEOUT = -106;
constexpr std::int32_t RX_COMM_ERROR = -110;

constexpr std::uint8_t ERROR_BYTES = 0x80;  // replyFlags: every element has an error byte
constexpr std::uint8_t ERR_MI = 6;
constexpr std::uint8_t ERR_NO_TAG = 3;
// Data type codes, OR'd with STATUS_BITS into an element's type byte; every flag word a model
// records also gets HAS_VALUE, and mayShow ignores flag words without it.
constexpr std::uint8_t TYPE_ANALOG = 0x02;
constexpr std::uint8_t TYPE_LOGICAL = 0x00;
constexpr std::uint8_t HAS_VALUE = 0x01;

// analogAlarm sets ALM_STATUS alone; logicalAlarm sets ALM_LOGICAL and adds ALM_STATE for a
// nonzero state and ALM_UNTIMED when asked.
constexpr std::uint16_t ALM_STATUS = 0x0004;
constexpr std::uint16_t ALM_STATE = 0x0080;
constexpr std::uint16_t ALM_UNTIMED = 0x0400;
constexpr std::uint16_t ALM_LOGICAL = 0x4000;

// Status bits the messages carry besides the data type: none, M, Q, M and A.
constexpr std::uint8_t STATUS_BITS[] = {0x00, 0x10, 0x80, 0x50};
// Alarm status bytes: Q in bit 2, with other bits.
constexpr std::uint8_t ALARM_STATUS[] = {0x14, 0x90, 0x00, 0x44};

// An analog gate's value word is the float's bit pattern, so models compare values by exact bits.
std::uint32_t floatBits(float value) {
  return std::bit_cast<std::uint32_t>(value);
}

// A logical state as the driver keeps it: the upper half of the word.
std::uint32_t logicalWord(std::uint8_t state) {
  // State 1 gives 0x00010000.
  return std::uint32_t{state} << 16;
}

// The flags an alarm's status byte leaves in the gate: Q arrives in bit 2 and is kept in bit 7;
// bit 7 of the status byte itself is not carried over.
std::uint8_t alarmFlags(std::uint8_t statusByte) {
  // Status byte 0x14 gives 0x14, then 0x94 for bit 2, then 0x95 with HAS_VALUE; 0x90 loses bit 7
  // and gives 0x11.
  std::uint8_t flags = statusByte & 0x7F;
  if ((statusByte & 0x04) != 0) flags |= 0x80;
  return static_cast<std::uint8_t>(flags | HAS_VALUE);
}

// Keeps the model lists free of repeats, so recording the same word every round does not grow
// them.
template <typename T>
void addOnce(std::vector<T>& list, T item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

// A 20-byte header whose byte 0 holds that length; bytes 2 and 5 are fixed and every other byte
// not set here stays zero.
std::array<std::uint8_t, 20> headerOf(std::uint16_t rtu, std::uint16_t msgId,
                                      std::uint16_t msgType) {
  std::array<std::uint8_t, 20> header{};
  header[0] = 20;
  header[2] = 1;
  header[3] = static_cast<std::uint8_t>(rtu & 0xFF);
  header[4] = static_cast<std::uint8_t>(rtu >> 8);
  header[5] = 0xA0;
  header[6] = static_cast<std::uint8_t>(msgId & 0xFF);
  header[7] = static_cast<std::uint8_t>(msgId >> 8);
  header[8] = static_cast<std::uint8_t>(msgType & 0xFF);
  header[9] = static_cast<std::uint8_t>(msgType >> 8);
  return header;
}

// values and flags start with the initial word and flags, so a gate no message touches still
// mayHold its initial value.
GateModel gate(std::uint16_t id, std::uint16_t msd, bool logical, std::uint32_t value,
               std::uint8_t flags) {
  GateModel model;
  model.id = id;
  model.msd = msd;
  model.logical = logical;
  model.initialValue = value;
  model.initialFlags = flags;
  model.values = {value};
  model.flags = {flags};
  return model;
}

// Appends messages to the stream and notes in the gates' models what each one stores.
class StreamWriter {
 public:
  // Holds a reference to the plant, whose stream and gate models it changes.
  explicit StreamWriter(Plant& plant) : plant_(plant) {}

  void message(std::uint16_t msgId, std::uint16_t msgType, Bytes body) {
    plant_.stream.push_back({RX_MESSAGE, headerOf(RTU, msgId, msgType), std::move(body)});
  }
  // A result entry has message type 0 and no body; its code alone tells the driver what happened.
  void result(std::int32_t result, std::uint16_t msgId) {
    plant_.stream.push_back({result, headerOf(RTU, msgId, 0), {}});
  }
  // A time-out or comm error for a write gate's request: the answer to its write.
  void failure(GateModel& gate, std::int32_t result) {
    // The answer is noted before it is appended, so the recorded index is that of the failure
    // entry itself.
    noteAnswer(gate);
    this->result(result, gate.id);
  }

  // serial_ grows with every call for any gate, so values rarely repeat; gate 103 on the fifth
  // call gets 103005.
  float nextValue(const GateModel& gate) { return static_cast<float>(gate.id * 1000 + ++serial_); }

  // One analog element, appended to a reply body; the gate's model learns what it stores.
  void analogElement(Bytes& body, GateModel& gate, std::uint8_t statusBits) {
    const float value = nextValue(gate);
    const auto type = static_cast<std::uint8_t>(TYPE_ANALOG | statusBits);
    // An element is laid out as an error byte, a type byte, then the float.
    body.push_back(0);  // no error
    body.push_back(type);
    test::putFloat(body, value);
    addOnce(gate.values, floatBits(value));
    addOnce(gate.flags, static_cast<std::uint8_t>(type | HAS_VALUE));
  }

  void analogReply(GateModel& gate, std::uint8_t statusBits) {
    // The reply flag byte, then the element count.
    Bytes body{ERROR_BYTES, 1};
    analogElement(body, gate, statusBits);
    message(gate.id, TYPE_REPLY, std::move(body));
  }

  void logicalReply(GateModel& gate, std::uint8_t state, std::uint8_t statusBits) {
    const auto type = static_cast<std::uint8_t>(TYPE_LOGICAL | statusBits);
    // A logical element is an error byte, its type byte, then the state byte.
    message(gate.id, TYPE_REPLY, {ERROR_BYTES, 1, 0, type, state});
    addOnce(gate.values, logicalWord(state));
    addOnce(gate.flags, static_cast<std::uint8_t>(type | HAS_VALUE));
  }

  // Three elements for `first` and the next two gates of the RTU; with `elementError` the
  // middle one is the RTU's error for its signal.
  void blockReply(std::vector<GateModel>& gates, std::size_t first, bool elementError) {
    // With elementError the middle element is only the error byte, so the second gate records no
    // new value; buildPlant calls this for analog gates 104, 105 and 106.
    Bytes body{ERROR_BYTES, 3};
    analogElement(body, gates[first], STATUS_BITS[1]);
    if (elementError) {
      body.push_back(ERR_NO_TAG);
    } else {
      analogElement(body, gates[first + 1], STATUS_BITS[0]);
    }
    analogElement(body, gates[first + 2], STATUS_BITS[2]);
    message(gates[first].id, TYPE_REPLY, std::move(body));
  }

  void emptyReply(GateModel& gate) {
    noteAnswer(gate);
    // Flag byte 0 and no elements: the answer to a done gate's write.
    message(gate.id, TYPE_REPLY, {0x00, 0x00});
  }

  void refusal(GateModel& gate, std::uint8_t code) {
    noteAnswer(gate);
    // One element carrying only its error code.
    message(gate.id, TYPE_REPLY, {ERROR_BYTES, 1, code});
  }

  test::RbeElementSpec rbeAnalog(GateModel& gate, std::uint8_t statusBits) {
    const float value = nextValue(gate);
    const auto status = static_cast<std::uint8_t>(TYPE_ANALOG | statusBits);
    addOnce(gate.values, floatBits(value));
    addOnce(gate.flags, static_cast<std::uint8_t>(status | HAS_VALUE));
    return {.msd = gate.msd, .status = status, .value = value, .name = ""};
  }

  test::RbeElementSpec rbeLogical(GateModel& gate, std::uint8_t state, std::uint8_t statusBits) {
    // The state goes in bit 7 of the status byte; the gate records it as logicalWord(state).
    const auto status = static_cast<std::uint8_t>((state != 0 ? 0x80 : 0x00) | statusBits);
    addOnce(gate.values, logicalWord(state));
    addOnce(gate.flags, static_cast<std::uint8_t>(status | HAS_VALUE));
    return {.msd = gate.msd, .status = status, .value = 0.0F, .name = ""};
  }

  void rbeReport(std::uint8_t sequence, const std::vector<test::RbeElementSpec>& elements,
                 std::uint8_t count) {
    // count is written into the report as given and may differ from the number of elements.
    message(ID_RBE, TYPE_RBE, test::rbeReport(RTU, DB_VERSION, sequence, false, elements, count));
  }

  // The alarm's time follows the round: round 10 gives day 17010, time of day 370 and 10 ticks.
  test::AlarmSpec analogAlarm(GateModel& gate, std::uint8_t statusByte, std::size_t round) {
    const float value = nextValue(gate);
    addOnce(gate.values, floatBits(value));
    addOnce(gate.flags, alarmFlags(statusByte));
    return {.rtuAddress = RTU,
            .dbVersion = DB_VERSION,
            .msd = gate.msd,
            .alarmFlags = ALM_STATUS,
            .dayNumber = static_cast<std::uint16_t>(17000 + round),
            .timeOfDay = static_cast<std::uint16_t>(round * 37 % 21600),
            .ticks = static_cast<std::uint8_t>(round % 200),
            .value = value,
            .statusByte = statusByte,
            .name = "AI.STRESS.X",
            .text = "HIGH"};
  }

  test::AlarmSpec logicalAlarm(GateModel& gate, std::uint8_t state, bool untimed) {
    addOnce(gate.values, logicalWord(state));  // no status byte: the flags stay
    // State 1, untimed, gives 0x4000 | 0x0080 | 0x0400 = 0x4480.
    std::uint16_t flags = ALM_LOGICAL;
    if (state != 0) flags |= ALM_STATE;
    if (untimed) flags |= ALM_UNTIMED;
    return {.rtuAddress = RTU,
            .dbVersion = DB_VERSION,
            .msd = gate.msd,
            .alarmFlags = flags,
            .dayNumber = 17001,
            .timeOfDay = 300,
            .ticks = 7,
            .value = 0.0F,
            .statusByte = 0,
            .name = "DI.STRESS.X",
            .text = "ALARM"};
  }

 private:
  // Records the index the next entry will take, which is the answer's own.
  void noteAnswer(GateModel& gate) { gate.answers.push_back(plant_.stream.size()); }

  Plant& plant_;
  int serial_ = 0;
};

// Messages that change no gate: the answer to an RBE init request, an RTU asking for re-init,
// OpenBSI notices, failures for no gate, and messages cut short that the driver must drop.
void addQuietMessages(StreamWriter& out, GateModel& reported) {
  // Each call here appends one entry, eight in all, and only the short report records anything, in
  // the reported gate's model.
  out.message(ID_RBE, TYPE_REPLY, {0x00, 0x00});
  out.message(ID_RBE, TYPE_RBE, {0x82});
  out.message(0, TYPE_SHUTDOWN, {});
  out.message(0, TYPE_UNKNOWN, {0x01, 0x02});
  out.result(RX_TIMEOUT, ID_RBE);
  out.result(RX_COMM_ERROR, 0x8001);
  // A report whose count lies: four elements run on into the fill, where they name MSD 0xFFFF.
  out.rbeReport(0xEE, {out.rbeAnalog(reported, STATUS_BITS[0])}, 5);
  // An alarm whose signal name has no NUL before the end of the message.
  Bytes cut = test::alarmMessage({test::AlarmSpec{.rtuAddress = RTU,
                                                  .dbVersion = DB_VERSION,
                                                  .msd = reported.msd,
                                                  .alarmFlags = ALM_LOGICAL,
                                                  .name = "AI.CUT",
                                                  .text = ""}});
  cut.resize(cut.size() - 3);  // drops "T", its NUL and the empty text's NUL
  out.message(0, TYPE_ALARM, std::move(cut));
}

}  // namespace

// A linear search over the recorded value words.
bool GateModel::mayHold(std::uint32_t value) const {
  return std::find(values.begin(), values.end(), value) != values.end();
}

// True when some recorded flag word with HAS_VALUE has `flag` set (for on) or clear (for off);
// with flags {0x00, 0x11}, mayShow(0x10, false) is false because 0x00 lacks HAS_VALUE.
bool GateModel::mayShow(std::uint8_t flag, bool on) const {
  return std::any_of(flags.begin(), flags.end(), [&](std::uint8_t f) {
    return (f & HAS_VALUE) != 0 && ((f & flag) != 0) == on;
  });
}

// No answers means a gap of the whole stream; a single answer also gives streamSize through the
// wrap-around term.
std::size_t longestAnswerGap(const GateModel& gate, std::size_t streamSize) {
  if (gate.answers.empty()) return streamSize;
  // The stream cycles: the gap after the last answer runs on to the first.
  std::size_t longest = gate.answers.front() + streamSize - gate.answers.back();
  for (std::size_t i = 1; i < gate.answers.size(); ++i) {
    longest = std::max(longest, gate.answers[i] - gate.answers[i - 1]);
  }
  return longest;
}

// DONE gives 0, REFUSED 1, and FAILED, SILENT or any value outside the enum 2.
std::int32_t expectedWriteResult(WriteClass writeClass) {
  switch (writeClass) {
    case WriteClass::DONE:
      return 0;
    case WriteClass::REFUSED:
      return 1;
    case WriteClass::FAILED:
    case WriteClass::SILENT:
      break;
  }
  return 2;
}

// A linear search; null for any id outside readGates.
const GateModel* Plant::readGate(std::uint16_t id) const {
  for (const auto& g : readGates) {
    if (g.id == id) return &g;
  }
  return nullptr;
}

// Any id in none of the three write groups, read gates included, counts as SILENT.
WriteClass Plant::writeClassOf(std::uint16_t id) const {
  const auto holds = [id](const std::vector<GateModel>& gates) {
    return std::any_of(gates.begin(), gates.end(), [id](const GateModel& g) { return g.id == id; });
  };
  if (holds(doneGates)) return WriteClass::DONE;
  if (holds(refusedGates)) return WriteClass::REFUSED;
  if (holds(failedGates)) return WriteClass::FAILED;
  return WriteClass::SILENT;
}

Plant buildPlant(std::size_t rounds) {
  Plant plant;
  // Analog read gates have ids 100 to 107, MSDs from 0x0200, and initial values 0, -1, ..., -7.
  for (std::uint16_t a = 0; a < 8; ++a) {
    plant.readGates.push_back(gate(static_cast<std::uint16_t>(100 + a),
                                   static_cast<std::uint16_t>(0x0200 + a), false,
                                   floatBits(static_cast<float>(-a)), 0));
  }
  for (std::uint16_t l = 0; l < 4; ++l) {
    plant.readGates.push_back(gate(static_cast<std::uint16_t>(108 + l),
                                   static_cast<std::uint16_t>(0x0208 + l), true, 0, 0));
  }
  for (std::uint16_t d = 0; d < 4; ++d) {
    // Done gates alone start with HAS_VALUE in their flags.
    plant.doneGates.push_back(gate(static_cast<std::uint16_t>(200 + d),
                                   static_cast<std::uint16_t>(0x0300 + d), false, 0, HAS_VALUE));
  }
  plant.refusedGates = {gate(210, 0x0310, false, 0, 0), gate(211, 0x0311, false, 0, 0)};
  plant.failedGates = {gate(220, 0x0320, false, 0, 0), gate(221, 0x0321, false, 0, 0)};
  plant.failedGates[1].commError = true;
  // The silent gate gets no entry in the stream, so its writes are never answered.
  plant.silentGate = gate(230, 0x0330, false, 0, 0);

  // The first eight read gates are analog, the last four logical.
  auto& analog = plant.readGates;  // 0 to 7
  const auto logical = [&plant](std::size_t i) -> GateModel& { return plant.readGates[8 + i % 4]; };
  const auto done = [&plant](std::size_t i) -> GateModel& { return plant.doneGates[i % 4]; };

  StreamWriter out(plant);
  // Each round appends eleven entries; done(r), done(r + 2), done(r + 1) and done(r + 3) answer
  // each of the four done gates once per round.
  for (std::size_t r = 0; r < rounds; ++r) {
    // 0 for rounds 0 to 3, 1 for rounds 4 to 7, and so on.
    const auto state = static_cast<std::uint8_t>((r / 4) % 2);
    out.analogReply(analog[r % 8], STATUS_BITS[r % 4]);
    out.emptyReply(done(r));
    out.logicalReply(logical(r), state, STATUS_BITS[(r + 1) % 4]);
    // Over four rounds each refused and failed gate is answered once.
    switch (r % 4) {
      case 0:
        out.refusal(plant.refusedGates[0], ERR_MI);
        break;
      case 1:
        out.refusal(plant.refusedGates[1], ERR_NO_TAG);
        break;
      case 2:
        out.failure(plant.failedGates[0], RX_TIMEOUT);
        break;
      default:
        out.failure(plant.failedGates[1], RX_COMM_ERROR);
        break;
    }
    out.emptyReply(done(r + 2));
    out.rbeReport(static_cast<std::uint8_t>(r),
                  {out.rbeAnalog(analog[(r + 1) % 8], STATUS_BITS[(r + 2) % 4]),
                   out.rbeLogical(logical(r + 1), static_cast<std::uint8_t>(r % 2), 0x10),
                   out.rbeAnalog(analog[(r + 3) % 8], STATUS_BITS[(r + 3) % 4])},
                  3);
    out.message(0, TYPE_ALARM,
                test::alarmMessage({out.analogAlarm(analog[(r + 5) % 8], ALARM_STATUS[r % 4], r),
                                    out.logicalAlarm(logical(r + 2), state, r % 2 == 1)}));
    out.emptyReply(done(r + 1));
    // The error element comes in odd rounds only.
    out.blockReply(analog, 4, r % 2 == 1);
    out.result(RX_EMPTY, 0);
    out.emptyReply(done(r + 3));
    // Rounds 3, 7, 11 and so on add the eight quiet messages; a run of fewer than four rounds has
    // none.
    if (r % 4 == 3) addQuietMessages(out, analog[r % 8]);
  }
  return plant;
}

void bindGates(VpiState& state, const Plant& plant) {
  const auto bind = [&state](const GateModel& model) {
    // Each model fills the state's slot keyed by its id, pending, with the RTU's address and
    // database version.
    GateSlot& slot = state.gates[model.id];
    store(slot.rtuAddress, RTU);
    store(slot.msd, model.msd);
    store(slot.dbVersion, DB_VERSION);
    store(slot.value, model.initialValue);
    store(slot.flags, model.initialFlags);
    store(slot.status, GATE_PENDING);
  };
  for (const auto* group :
       {&plant.readGates, &plant.doneGates, &plant.refusedGates, &plant.failedGates}) {
    for (const auto& model : *group) bind(model);
  }
  // The silent gate is bound too, so writes to it reach the driver and go unanswered.
  bind(plant.silentGate);
  registerRtu(state, RTU, "RTU7:");
}

}  // namespace dedado::stress
