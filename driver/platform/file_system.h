#pragma once
// The file operations behind the driver's two files, "QelMSD.dat" and "dedADO.int", made with the
// platform's own calls: no stdio stream (which allocates its buffer) and nothing that blocks on a
// file that is not a regular one. One small interface, so that a failing disk can be played in
// tests; the system's implementation is a constant object without state.

#include <cstddef>
#include <cstdint>
#include <span>

namespace dedado::platform {

// A descriptor here, a HANDLE on Windows.
using FileHandle = std::intptr_t;
inline constexpr FileHandle NO_FILE = -1;

// Why a file was not opened for reading.
enum class OpenRefusal : std::uint8_t {
  NONE,
  MISSING,      // there is no such file
  NOT_REGULAR,  // a directory, a FIFO, a device ...: never read
  FAILED,       // it exists but could not be opened (permissions ...)
};

class FileSystem {
 public:
  // Creates `name` new, for writing: never over an existing file and never through a symbolic
  // link, so that nothing planted under the name is written. NO_FILE when that is not possible.
  virtual FileHandle createNew(const char* name) const;
  // Opens an existing regular file for reading, without blocking on the open (a FIFO in its place
  // must not hang the caller). NO_FILE, with the reason, otherwise.
  virtual FileHandle openRegular(const char* name, OpenRefusal& refusal) const;
  // Writes every byte, going on after partial writes; false when the system refuses one.
  virtual bool writeAll(FileHandle file, std::span<const std::uint8_t> bytes) const;
  // Reads up to the buffer's size: the count, 0 at the end of the file, -1 on a read error.
  virtual std::ptrdiff_t read(FileHandle file, std::span<std::uint8_t> buffer) const;
  // Has the system put the file's data on the disk.
  virtual bool flushToDisk(FileHandle file) const;
  virtual bool close(FileHandle file) const;
  // Puts `from` in place of `to` in one step: a reader sees the old file or the new one, never a
  // mixture or none; the replacement is on the disk when this returns true.
  virtual bool replace(const char* from, const char* to) const;
  virtual void remove(const char* name) const;

 protected:
  constexpr FileSystem() = default;
  FileSystem(const FileSystem&) = default;
  FileSystem& operator=(const FileSystem&) = default;
  ~FileSystem() = default;
};

// The operating system's files.
const FileSystem& systemFiles();

// This process's id, for names that no other process's file can have.
std::uint32_t processId();

}  // namespace dedado::platform
