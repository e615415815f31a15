#include <algorithm>
#include <filesystem>
#include <fstream>

#include "host/input_file.h"

namespace dedado::tools {

// Windows has no FIFO or device among the names a path reaches here; what is no regular file is
// refused before it is opened.
std::optional<InputFile> readInputStart(const std::string& path, std::size_t most,
                                        std::string& error) {
  namespace fs = std::filesystem;
  std::error_code failed;
  const auto status = fs::status(path, failed);
  if (failed || !fs::exists(status)) {
    error = path + ": no such file";
    return std::nullopt;
  }
  if (!fs::is_regular_file(status)) {
    error = path + (fs::is_directory(status) ? ": a directory, not a regular file"
                                             : ": a device, not a regular file");
    return std::nullopt;
  }
  InputFile start;
  start.size = fs::file_size(path, failed);
  std::ifstream file(path, std::ios::binary);
  if (failed || !file) {
    error = path + ": cannot be read";
    return std::nullopt;
  }
  start.bytes.resize(
      static_cast<std::size_t>(std::min<std::uintmax_t>({most, start.size, INPUT_FILE_CAP + 1})));
  file.read(reinterpret_cast<char*>(start.bytes.data()),
            static_cast<std::streamsize>(start.bytes.size()));
  start.bytes.resize(static_cast<std::size_t>(file.gcount()));
  return start;
}

}  // namespace dedado::tools
