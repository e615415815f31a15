/*
 * Turns readInputStart's result into a FileStart and serves a held byte span through the driver's
 * FileSystem interface, so the driver's own readers can run on bytes a tool already has. Only
 * opening and reading do anything: creating, writing, flushing and replacing fail, removing does
 * nothing, and closing succeeds. printable renders bytes for output.
 */
#include "ops/driver_files.h"

#include <algorithm>
#include <cstdio>

#include "host/input_file.h"

namespace dedado::tools {

std::optional<FileStart> readFileStart(const std::string& path, std::size_t most,
                                       std::string& error) {
  auto start = readInputStart(path, most, error);
  if (!start) return std::nullopt;
  return FileStart{std::move(start->bytes), start->size};
}

platform::FileHandle BytesAsFile::createNew(const char* /*name*/) const {
  return platform::NO_FILE;
}

platform::FileHandle BytesAsFile::openRegular(const char* /*name*/,
                                              platform::OpenRefusal& refusal) const {
  refusal = platform::OpenRefusal::NONE;
  // Every open rewinds, so each open reads the bytes from the start; the same handle, 1, is
  // returned for any name.
  position_ = 0;
  return 1;
}

bool BytesAsFile::writeAll(platform::FileHandle /*file*/,
                           std::span<const std::uint8_t> /*bytes*/) const {
  return false;
}

std::ptrdiff_t BytesAsFile::read(platform::FileHandle /*file*/,
                                 std::span<std::uint8_t> buffer) const {
  // Serves from the position to the end of the span, returning 0 once every byte has been served.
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
    // The backslash is escaped too, so each backslash in the output starts an escape; a tab prints
    // as \x09 and a backslash as \x5C.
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
