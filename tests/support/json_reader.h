#pragma once
// A strict JSON reader for the tests, written apart from the writer it checks: RFC 8259's grammar,
// strings with their escapes and valid UTF-8 only, nothing after the value. A text it cannot read
// gives nothing and says where.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace dedado::test {

struct Json;
using JsonObject = std::map<std::string, Json>;
using JsonArray = std::vector<Json>;

struct Json {
  std::variant<std::nullptr_t, bool, double, std::string, std::shared_ptr<JsonArray>,
               std::shared_ptr<JsonObject>>
      value;

  bool isNull() const { return std::holds_alternative<std::nullptr_t>(value); }
  bool boolean() const { return std::get<bool>(value); }
  double number() const { return std::get<double>(value); }
  const std::string& string() const { return std::get<std::string>(value); }
  const JsonArray& array() const { return *std::get<std::shared_ptr<JsonArray>>(value); }
  const JsonObject& object() const { return *std::get<std::shared_ptr<JsonObject>>(value); }
  bool has(const std::string& key) const { return object().contains(key); }
  // A member of an object; throws std::out_of_range when it has none of that name.
  const Json& operator[](const std::string& key) const { return object().at(key); }
};

std::optional<Json> readJson(const std::string& text, std::string* why = nullptr);

}  // namespace dedado::test
