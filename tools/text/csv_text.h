#pragma once
// CSV fields as RFC 4180 has them: a field holding a comma, a double quote, a line break or
// leading or trailing spaces is quoted, its quotes doubled; every field is valid UTF-8.

#include <string>
#include <string_view>
#include <vector>

namespace dedado::tools {

std::string csvField(std::string_view text);

// One record: the fields joined by commas, ended with a line feed (as `msd dump --format csv`
// ends its lines; CSV readers take either end of line).
std::string csvRecord(const std::vector<std::string>& fields);

}  // namespace dedado::tools
