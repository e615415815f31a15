#include "ops/driver_files.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace dedado::tools {

namespace fs = std::filesystem;

std::optional<FileStart> readFileStart(const std::string& path, std::size_t most,
                                       std::string& error) {
  std::error_code failed;
  const auto status = fs::status(path, failed);
  if (failed || !fs::exists(status)) {
    error = path + ": no such file";
    return std::nullopt;
  }
  // A FIFO or a device would block or never end; the driver refuses them too.
  if (!fs::is_regular_file(status)) {
    error = path + ": " + (fs::is_directory(status) ? "a directory" : "not a regular file") +
            " (the driver reads only a regular file)";
    return std::nullopt;
  }
  FileStart start;
  start.size = fs::file_size(path, failed);
  std::ifstream file(path, std::ios::binary);
  if (failed || !file) {
    error = path + ": cannot be read";
    return std::nullopt;
  }
  start.bytes.resize(static_cast<std::size_t>(std::min<std::uintmax_t>(start.size, most)));
  file.read(reinterpret_cast<char*>(start.bytes.data()),
            static_cast<std::streamsize>(start.bytes.size()));
  if (static_cast<std::size_t>(file.gcount()) != start.bytes.size()) {
    error = path + ": cannot be read";
    return std::nullopt;
  }
  return start;
}

platform::FileHandle BytesAsFile::createNew(const char* /*name*/) const {
  return platform::NO_FILE;
}

platform::FileHandle BytesAsFile::openRegular(const char* /*name*/,
                                              platform::OpenRefusal& refusal) const {
  refusal = platform::OpenRefusal::NONE;
  position_ = 0;
  return 1;
}

bool BytesAsFile::writeAll(platform::FileHandle /*file*/,
                           std::span<const std::uint8_t> /*bytes*/) const {
  return false;
}

std::ptrdiff_t BytesAsFile::read(platform::FileHandle /*file*/,
                                 std::span<std::uint8_t> buffer) const {
  const std::size_t count = std::min(buffer.size(), bytes_.size() - position_);
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(position_), count, buffer.begin());
  position_ += count;
  return static_cast<std::ptrdiff_t>(count);
}

bool BytesAsFile::flushToDisk(platform::FileHandle /*file*/) const {
  return false;
}

bool BytesAsFile::close(platform::FileHandle /*file*/) const {
  return true;
}

bool BytesAsFile::replace(const char* /*from*/, const char* /*to*/) const {
  return false;
}

void BytesAsFile::remove(const char* /*name*/) const {}

std::string printable(std::span<const std::uint8_t> bytes) {
  std::string text;
  for (const std::uint8_t c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      text += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      text += escaped;
    }
  }
  return text;
}

}  // namespace dedado::tools
