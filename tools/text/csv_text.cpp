/*
 * Makes CSV fields and records; each field is first made valid UTF-8 through asUtf8, then quoted
 * only when needed.
 */
#include "text/csv_text.h"

#include "text/cp437.h"

namespace dedado::tools {

std::string csvField(std::string_view text) {
  const std::string utf8 = asUtf8(text);
  const bool quoted = utf8.find_first_of(",\"\r\n") != std::string::npos ||
                      (!utf8.empty() && (utf8.front() == ' ' || utf8.back() == ' '));
  if (!quoted) return utf8;
  std::string field = "\"";
  for (const char c : utf8) {
    // Quotes inside the field are doubled, so a"b becomes "a""b".
    if (c == '"') field += '"';
    field += c;
  }
  return field + "\"";
}

std::string csvRecord(const std::vector<std::string>& fields) {
  std::string record;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) record += ',';
    record += csvField(fields[i]);
  }
  return record + "\n";
}

}  // namespace dedado::tools
