#pragma once
// The files the command reads (a plant, and every operator tool's input): only a regular file,
// opened without blocking, so that a FIFO or a device is refused at once instead of waiting for
// a writer or reading without end; and never more than INPUT_FILE_CAP bytes of it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dedado::tools {

// The most bytes the command reads of a file: 64 MiB. A plant of the driver's 32768 gates (as
// `dedado make-plant` writes it) is about 6 MiB; the driver's own files are far smaller.
inline constexpr std::uintmax_t INPUT_FILE_CAP = 64u * 1024 * 1024;

struct InputFile {
  std::vector<std::uint8_t> bytes;  // at most the number asked for
  std::uintmax_t size = 0;          // the whole file's
};

// The first `most` bytes (at most INPUT_FILE_CAP) of the regular file `path`, and its size.
// Nothing, and `error` naming the file and why ("no such file", "a directory", "a FIFO or a
// device, not a regular file", "cannot be read"), otherwise.
std::optional<InputFile> readInputStart(const std::string& path, std::size_t most,
                                        std::string& error);

// The whole regular file as text; a file larger than INPUT_FILE_CAP is refused with `error`.
std::optional<std::string> readInputText(const std::string& path, std::string& error);

}  // namespace dedado::tools
