#pragma once
// The file operations behind the MSD database save, one small interface so that a failing disk
// can be played in tests. The system's implementation is stateless.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

namespace dedado::platform {

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // A buffered stream, or nullptr.
  virtual std::FILE* open(const char* name, const char* mode) const;
  // True when every byte was taken by the stream.
  virtual bool write(std::FILE* file, std::span<const std::uint8_t> bytes) const;
  // Empties the stream's buffer and has the system put the file's data on the disk.
  virtual bool flushToDisk(std::FILE* file) const;
  // True when the stream closed without an error (its last data written).
  virtual bool close(std::FILE* file) const;
  // Puts `from` in place of `to` in one step: a reader sees the old file or the new one, never
  // a mixture or none; the replacement is on the disk when this returns true.
  virtual bool replace(const char* from, const char* to) const;
  virtual void remove(const char* name) const;
};

// The operating system's files.
const FileSystem& systemFiles();

}  // namespace dedado::platform
