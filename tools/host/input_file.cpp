#include "host/input_file.h"

namespace dedado::tools {

std::optional<std::string> readInputText(const std::string& path, std::string& error) {
  // One byte past the cap tells a file that is larger, also one that grew since its size was read.
  const auto start = readInputStart(path, static_cast<std::size_t>(INPUT_FILE_CAP) + 1, error);
  if (!start) return std::nullopt;
  if (start->size > INPUT_FILE_CAP || start->bytes.size() > INPUT_FILE_CAP) {
    error = path + ": " + std::to_string(start->size) + " bytes, more than the " +
            std::to_string(INPUT_FILE_CAP) + " bytes (64 MiB) the command reads of a file";
    return std::nullopt;
  }
  return std::string(start->bytes.begin(), start->bytes.end());
}

}  // namespace dedado::tools
