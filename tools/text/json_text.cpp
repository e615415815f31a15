/*
 * Writes JSON text. jsonString quotes a string after making it valid UTF-8. JsonWriter builds
 * exactly one top-level value into text_ and tracks four pieces of state: open_ is the stack of
 * open objects and arrays; first_ says no comma is owed yet in the innermost one; keyGiven_ says
 * an object key awaits its value; done_ says the top-level value is complete. Any call out of
 * order throws std::logic_error, for example a value in an object without a key, a close with a
 * key pending, or text() while something is open.
 */
#include "text/json_text.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "text/cp437.h"
#include "text/run_text.h"

namespace dedado::tools {

std::string jsonString(std::string_view text) {
  const std::string utf8 = asUtf8(text);
  std::string quoted = "\"";
  for (const char c : utf8) {
    // The comparison uses the unsigned byte, so bytes of multi-byte UTF-8 sequences (0x80 and
    // above) pass through unchanged.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        quoted += "\\\"";
        break;
      case '\\':
        quoted += "\\\\";
        break;
      case '\n':
        quoted += "\\n";
        break;
      case '\r':
        quoted += "\\r";
        break;
      case '\t':
        quoted += "\\t";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(byte));
          quoted += escaped;
        } else {
          quoted += c;
        }
    }
  }
  return quoted + "\"";
}

void JsonWriter::beforeValue() {
  if (done_) throw std::logic_error("JsonWriter: a second top-level value");
  // Inside an object, key() has already written the comma, so a value only consumes the pending
  // key.
  if (!open_.empty() && open_.back() == Open::Object) {
    if (!keyGiven_) throw std::logic_error("JsonWriter: an object member without a key");
    keyGiven_ = false;
    return;
  }
  // At top level no comma is written, and the done_ check above rejects a second value.
  if (!open_.empty() && !first_) text_ += ',';
  first_ = false;
}

JsonWriter& JsonWriter::key(std::string_view name) {
  // A key is allowed only directly in an object, and only once before its value.
  if (open_.empty() || open_.back() != Open::Object || keyGiven_) {
    throw std::logic_error("JsonWriter: a key outside an object");
  }
  if (!first_) text_ += ',';
  first_ = false;
  text_ += jsonString(name) + ':';
  keyGiven_ = true;
  return *this;
}

JsonWriter& JsonWriter::beginObject() {
  beforeValue();
  text_ += '{';
  open_.push_back(Open::Object);
  // The new container's first member or element must get no comma.
  first_ = true;
  return *this;
}

JsonWriter& JsonWriter::beginArray() {
  beforeValue();
  text_ += '[';
  open_.push_back(Open::Array);
  first_ = true;
  return *this;
}

void JsonWriter::close(Open kind, char mark) {
  // A pending key fails the close, so {"a": } can never be produced.
  if (open_.empty() || open_.back() != kind || keyGiven_) {
    throw std::logic_error("JsonWriter: a close that matches no open value");
  }
  open_.pop_back();
  text_ += mark;
  // Once a container closes, it counts as a value in its parent, so the parent's next entry gets a
  // comma.
  first_ = false;
  done_ = open_.empty();
}

JsonWriter& JsonWriter::endObject() {
  close(Open::Object, '}');
  return *this;
}

JsonWriter& JsonWriter::endArray() {
  close(Open::Array, ']');
  return *this;
}

JsonWriter& JsonWriter::value(std::string_view text) {
  beforeValue();
  text_ += jsonString(text);
  // A scalar written at top level is the whole document.
  done_ = open_.empty();
  return *this;
}

JsonWriter& JsonWriter::value(bool flag) {
  beforeValue();
  text_ += flag ? "true" : "false";
  done_ = open_.empty();
  return *this;
}

JsonWriter& JsonWriter::value(std::int64_t number) {
  beforeValue();
  text_ += std::to_string(number);
  done_ = open_.empty();
  return *this;
}

JsonWriter& JsonWriter::value(std::uint64_t number) {
  beforeValue();
  text_ += std::to_string(number);
  done_ = open_.empty();
  return *this;
}

JsonWriter& JsonWriter::value(double number) {
  // NaN and infinity have no JSON form, so null is written in their place.
  if (!std::isfinite(number)) return null();
  beforeValue();
  text_ += exactNumber(number);
  done_ = open_.empty();
  return *this;
}

JsonWriter& JsonWriter::floatValue(double number) {
  if (!std::isfinite(number)) return null();
  beforeValue();
  text_ += floatNumber(number);
  done_ = open_.empty();
  return *this;
}

JsonWriter& JsonWriter::null() {
  beforeValue();
  text_ += "null";
  done_ = open_.empty();
  return *this;
}

const std::string& JsonWriter::text() const {
  if (!open_.empty()) throw std::logic_error("JsonWriter: a value left open");
  return text_;
}

}  // namespace dedado::tools
