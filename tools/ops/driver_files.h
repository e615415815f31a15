#pragma once
// The operator tools' access to the driver's files: the start of a file read as bytes (only a
// regular file, as the driver reads only those), and those bytes served to the driver's own
// readers through its file interface, so that a tool reads a file exactly as the driver does.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace dedado::tools {

struct FileStart {
  std::vector<std::uint8_t> bytes;  // at most the number asked for
  std::uintmax_t size = 0;          // the whole file's
};

// The first `most` bytes of a regular file and its size, read as every input of the command is
// (host/input_file.h: never blocking, never past the cap); nothing and `error` ("no such file",
// "a directory, not a regular file", ...) otherwise.
std::optional<FileStart> readFileStart(const std::string& path, std::size_t most,
                                       std::string& error);

// One file's bytes behind the driver's file interface: every name opens them, for reading only.
class BytesAsFile final : public platform::FileSystem {
 public:
  explicit BytesAsFile(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  platform::FileHandle createNew(const char* name) const override;
  platform::FileHandle openRegular(const char* name, platform::OpenRefusal& refusal) const override;
  bool writeAll(platform::FileHandle file, std::span<const std::uint8_t> bytes) const override;
  std::ptrdiff_t read(platform::FileHandle file, std::span<std::uint8_t> buffer) const override;
  bool flushToDisk(platform::FileHandle file) const override;
  bool close(platform::FileHandle file) const override;
  bool replace(const char* from, const char* to) const override;
  void remove(const char* name) const override;

 private:
  std::span<const std::uint8_t> bytes_;
  mutable std::size_t position_ = 0;
};

// Text safe to print: printable ASCII as it is, a backslash and every other byte as \xNN.
std::string printable(std::span<const std::uint8_t> bytes);

}  // namespace dedado::tools
