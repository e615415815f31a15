#pragma once
// JSON as the dedado command writes it for scripts: strings escaped (quotes, backslashes, control
// characters) and always valid UTF-8, numbers that read back as the same value, and commas placed
// by the writer, so that no output can be malformed by what a plant or the driver puts in a text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dedado::tools {

// `text` as a JSON string with its quotes. Bytes that are no valid UTF-8 are taken as code page
// 437 (see asUtf8).
std::string jsonString(std::string_view text);

// Builds one JSON value: objects and arrays opened and closed in order, each member a key and a
// value. Misuse (a value without a key in an object, a close of the wrong kind) throws
// std::logic_error: it is a fault of the caller, never of the data.
class JsonWriter {
 public:
  JsonWriter& beginObject();
  JsonWriter& endObject();
  JsonWriter& beginArray();
  JsonWriter& endArray();
  JsonWriter& key(std::string_view name);

  JsonWriter& value(std::string_view text);
  JsonWriter& value(const char* text) { return value(std::string_view(text)); }
  JsonWriter& value(const std::string& text) { return value(std::string_view(text)); }
  JsonWriter& value(bool flag);
  JsonWriter& value(std::int64_t number);
  JsonWriter& value(std::uint64_t number);
  JsonWriter& value(int number) { return value(static_cast<std::int64_t>(number)); }
  JsonWriter& value(unsigned number) { return value(static_cast<std::uint64_t>(number)); }
  // A number, or null when it is not finite (JSON has no NaN or infinity).
  JsonWriter& value(double number);
  JsonWriter& null();
  // A value that travelled as a 32-bit float, in the shortest form that reads back as that float
  // (see floatNumber); null when it is not finite.
  JsonWriter& floatValue(double number);
  JsonWriter& floatMember(std::string_view name, const std::optional<double>& maybe) {
    key(name);
    return maybe ? floatValue(*maybe) : null();
  }
  // A member whose value may be missing: null then.
  template <typename T>
  JsonWriter& member(std::string_view name, const std::optional<T>& maybe) {
    key(name);
    return maybe ? value(*maybe) : null();
  }
  template <typename T>
  JsonWriter& member(std::string_view name, const T& given) {
    key(name);
    return value(given);
  }

  // The text written, once every object and array is closed.
  [[nodiscard]] const std::string& text() const;

 private:
  enum class Open { Object, Array };
  void beforeValue();
  void close(Open kind, char mark);

  std::string text_;
  std::vector<Open> open_;
  bool first_ = true;      // no member or element yet in the innermost open value
  bool keyGiven_ = false;  // a key waits for its value
  bool done_ = false;      // the top-level value is written
};

}  // namespace dedado::tools
