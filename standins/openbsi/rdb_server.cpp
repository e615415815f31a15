/*
 * Answers the RDB requests an RTU receives. answerRdb reads the opcode and passes the rest to a
 * read or write parser working on the RTU's signal table. Reads find each element by name,
 * ignoring case, or by MSD checked against the database version, and encode the values into a
 * reply capped at MAX_REPLY bytes and 255 elements. Writes change the signals in place and report
 * which signals changed and which took the write. An element error code is sent only when some
 * element failed. A request cut short becomes a one-element bad-request reply.
 */
#include "openbsi/rdb_server.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <optional>
#include <string_view>

#include "wire/cursor.h"

namespace standin::sim {

// Answers nullptr for a code it does not know, so a caller must check before printing.
const char* elementErrorMeaning(std::uint8_t code) {
  switch (code) {
    case ERR_BAD_REQUEST:
      return "malformed request element or unknown write code";
    case ERR_NO_SUCH_NAME:
      return "no signal of that name";
    case ERR_NO_SUCH_MSD:
      return "no signal at that MSD";
    case ERR_STALE_VERSION:
      return "the request's signal database version is not the RTU's";
    case ERR_WRONG_TYPE:
      return "a write code of the wrong type for the signal";
    case ERR_MI:
      return "the write refused: the signal is inhibited or read-only (MI)";
    default:
      return nullptr;
  }
}

namespace {

using dedado::wire::Reader;

// One element of a reply: an error code, or the bytes that follow a zero error byte.
struct Element {
  std::uint8_t error = 0;
  std::vector<std::uint8_t> data;
};

// Signal names compare without regard to letter case: hosts type them as they like.
bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

std::optional<std::size_t> findByName(const RtuConfig& rtu, std::string_view name) {
  for (std::size_t i = 0; i < rtu.signals.size(); ++i) {
    if (sameName(rtu.signals[i].name, name)) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> findByMsd(const RtuConfig& rtu, std::uint16_t msd) {
  for (std::size_t i = 0; i < rtu.signals.size(); ++i) {
    if (rtu.signals[i].msd == msd) return i;
  }
  return std::nullopt;
}

// Lays out a type byte, then the value. An analog value is the float's bit pattern as four bytes,
// low byte first; a logical is one byte, 0 or 1. When select asks, the MSD and the RTU's database
// version follow, each low byte first. For example, an analog at MSD 0x0102 with version 7 gives
// nine bytes ending 02 01 07 00.
Element valueElement(const RtuConfig& rtu, const Signal& signal, std::uint8_t select) {
  Element element;
  element.data.push_back(typeByte(signal));
  if (signal.analog) {
    const auto bits = std::bit_cast<std::uint32_t>(signal.value);
    for (int i = 0; i < 4; ++i) element.data.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
  } else {
    element.data.push_back(signal.on() ? 1 : 0);
  }
  if ((select & SELECT_MSD_AND_VERSION) != 0) {
    element.data.push_back(static_cast<std::uint8_t>(signal.msd & 0xFF));
    element.data.push_back(static_cast<std::uint8_t>(signal.msd >> 8));
    element.data.push_back(static_cast<std::uint8_t>(rtu.dbVersion & 0xFF));
    element.data.push_back(static_cast<std::uint8_t>(rtu.dbVersion >> 8));
  }
  return element;
}

// Lays the elements out behind replyFlags and the count: as many as fit in a reply.
std::vector<std::uint8_t> encodeReply(const std::vector<Element>& elements) {
  // If any element failed, every element gets a leading error byte and failed elements carry
  // nothing more; otherwise there are no error bytes. The loop stops at the first element that
  // would pass MAX_REPLY, so every later element is dropped and reply[1] tells how many made it.
  const bool errors =
      std::any_of(elements.begin(), elements.end(), [](const Element& e) { return e.error != 0; });
  std::vector<std::uint8_t> reply{errors ? REPLY_HAS_ERRORS : std::uint8_t{0}, 0};
  std::uint8_t count = 0;
  for (const auto& e : elements) {
    const std::size_t size = (errors ? 1 : 0) + (e.error != 0 ? 0 : e.data.size());
    if (reply.size() + size > MAX_REPLY || count == 0xFF) break;
    if (errors) reply.push_back(e.error);
    if (e.error == 0) reply.insert(reply.end(), e.data.begin(), e.data.end());
    ++count;
  }
  reply[1] = count;
  return reply;
}

// A whole reply: the error flag, a count of 1 and the bad-request code.
std::vector<std::uint8_t> badRequest() {
  return {REPLY_HAS_ERRORS, 1, ERR_BAD_REQUEST};
}

RdbAnswer refusedRequest() {
  RdbAnswer answer;
  answer.reply = badRequest();
  return answer;
}

// Applies one write code; the error code, or 0 when the RTU took it.
std::uint8_t applyWrite(Signal& signal, std::uint8_t code, float value, bool& changed) {
  // Checked before the code is looked at, so an inhibited or read-only signal answers ERR_MI even
  // for an unknown code.
  if (signal.readOnly || signal.inhibited) return ERR_MI;
  const Signal before = signal;
  switch (code) {
    case WR_A_SET:
    case WR_A_CLEAR:
      signal.a = code == WR_A_SET;
      break;
    case WR_C_SET:
    case WR_C_CLEAR:
      signal.c = code == WR_C_SET;
      break;
    case WR_M_SET:
    case WR_M_CLEAR:
      signal.m = code == WR_M_SET;
      break;
    case WR_Q_SET:
    case WR_Q_CLEAR:
      signal.q = code == WR_Q_SET;
      break;
    case WR_LOGICAL_ON:
    case WR_LOGICAL_OFF:
      // Returns before `changed` is set, so the caller must start it at false.
      if (signal.analog) return ERR_WRONG_TYPE;
      signal.value = code == WR_LOGICAL_ON ? 1.0f : 0.0f;
      break;
    case WR_ANALOG:
      if (!signal.analog) return ERR_WRONG_TYPE;
      signal.value = value;
      break;
    default:
      return ERR_BAD_REQUEST;
  }
  // Compares bit patterns, so 0.0 to -0.0 counts as a change while a NaN rewritten with the same
  // bits does not.
  changed =
      std::bit_cast<std::uint32_t>(before.value) != std::bit_cast<std::uint32_t>(signal.value) ||
      before.m != signal.m || before.a != signal.a || before.c != signal.c || before.q != signal.q;
  return 0;
}

// The fixed bytes are skipped without being checked. `version` is read only for by-MSD reads, and
// only that branch dereferences it.
RdbAnswer answerRead(RtuConfig& rtu, Reader& in, bool byName) {
  std::uint8_t select = 0;
  std::optional<std::uint16_t> version;
  if (byName) {
    in.u8();  // 0x03
    select = in.u8();
    in.u8();  // 0x01
  } else {
    in.u8();  // 0x01
    select = in.u8();
    version = in.u16();
  }
  in.u8();  // security
  const std::uint8_t count = in.u8();
  if (!in.ok()) return refusedRequest();
  std::vector<Element> elements;
  std::vector<std::optional<std::size_t>> signals;
  for (std::uint8_t i = 0; i < count; ++i) {
    std::optional<std::size_t> index;
    Element element;
    if (byName) {
      const auto name = in.cstring();
      if (!in.ok()) return refusedRequest();
      index = findByName(rtu, name);
      if (!index) element.error = ERR_NO_SUCH_NAME;
    } else {
      const std::uint16_t msd = in.u16();
      if (!in.ok()) return refusedRequest();
      // The version is checked per element, so every element of a stale request answers
      // ERR_STALE_VERSION.
      if (*version != rtu.dbVersion) {
        element.error = ERR_STALE_VERSION;
      } else {
        index = findByMsd(rtu, msd);
        if (!index) element.error = ERR_NO_SUCH_MSD;
      }
    }
    // A found signal replaces the element whole, which leaves its error at 0.
    if (index) element = valueElement(rtu, rtu.signals[*index], select);
    elements.push_back(std::move(element));
    signals.push_back(index);
  }
  RdbAnswer answer;
  answer.reply = encodeReply(elements);
  answer.elements = std::move(signals);
  // Cuts the signal list to the count the reply carries, so each entry in answer.elements matches
  // an element in the reply.
  answer.elements.resize(answer.reply[1]);  // the elements that fit
  return answer;
}

// Unlike reads, there is no select byte here, and a count of 0 is refused.
RdbAnswer answerWrite(RtuConfig& rtu, Reader& in, bool byName) {
  std::optional<std::uint16_t> version;
  if (!byName) version = in.u16();
  in.u8();  // security
  const std::uint8_t count = in.u8();
  if (!in.ok() || count == 0) return refusedRequest();
  RdbAnswer answer;
  std::vector<std::uint8_t> errors;
  for (std::uint8_t i = 0; i < count; ++i) {
    std::optional<std::size_t> index;
    std::uint8_t error = 0;
    if (byName) {
      const auto name = in.cstring();
      index = findByName(rtu, name);
      if (!index) error = ERR_NO_SUCH_NAME;
    } else {
      const std::uint16_t msd = in.u16();
      if (*version != rtu.dbVersion) {
        error = ERR_STALE_VERSION;
      } else {
        index = findByMsd(rtu, msd);
        if (!index) error = ERR_NO_SUCH_MSD;
      }
    }
    // The code, and any float after it, is read even when the lookup failed, so the cursor reaches
    // the next element.
    const std::uint8_t code = in.u8();
    float value = 0.0f;
    if (code == WR_ANALOG) value = std::bit_cast<float>(in.u32());
    if (!in.ok()) {
      answer.reply = badRequest();
      return answer;
    }
    if (error == 0) {
      bool changed = false;
      error = applyWrite(rtu.signals[*index], code, value, changed);
      // A write that leaves the signal as it was goes into `taken` only, not `changed`.
      if (changed) answer.changed.push_back(*index);
      if (error == 0) answer.taken.push_back(*index);
    }
    errors.push_back(error);
  }
  // When every element succeeds, the reply is a bare flag and a count of 0, even though elements
  // were written. Otherwise it lists one error byte for each element, with 0 for those taken.
  if (std::all_of(errors.begin(), errors.end(), [](std::uint8_t e) { return e == 0; })) {
    answer.reply = {0x00, 0x00};
  } else {
    answer.reply = {REPLY_HAS_ERRORS, count};
    answer.reply.insert(answer.reply.end(), errors.begin(), errors.end());
  }
  return answer;
}

}  // namespace

// The base analog or logical type, with each set M, C, A or Q flag ORed in.
std::uint8_t typeByte(const Signal& signal) {
  std::uint8_t type = signal.analog ? TYPE_ANALOG : TYPE_LOGICAL;
  if (signal.m) type |= TYPE_BIT_M;
  if (signal.c) type |= TYPE_BIT_C;
  if (signal.a) type |= TYPE_BIT_A;
  if (signal.q) type |= TYPE_BIT_Q;
  return type;
}

// An empty request or an unknown opcode gets the bad-request reply.
RdbAnswer answerRdb(RtuConfig& rtu, std::span<const std::uint8_t> request) {
  Reader in(request);
  const std::uint8_t opcode = in.u8();
  if (!in.ok()) return refusedRequest();
  switch (opcode) {
    case OP_READ_BY_MSD:
      return answerRead(rtu, in, false);
    case OP_READ_BY_NAME:
      return answerRead(rtu, in, true);
    case OP_WRITE_BY_MSD:
      return answerWrite(rtu, in, false);
    case OP_WRITE_BY_NAME:
      return answerWrite(rtu, in, true);
    default:
      return refusedRequest();
  }
}

}  // namespace standin::sim
