#pragma once
// The host's current directory for a run, where the driver reads "dedADO.int" and reads and
// writes "QelMSD.dat". A run starts from a fresh directory of its own, removed at its end, so
// that no file of an earlier run changes its story; or from a directory the user names, kept, and
// cleared of the driver's files when asked. Either way the run first says what the driver finds
// there.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace dedado::tools {

class WorkingDirectory {
 public:
  // Makes the directory and moves into it: `named` (created when missing; with `fresh`, the
  // driver's files in it removed first), or a fresh temporary one. Nothing and `error` when it
  // cannot.
  static std::optional<WorkingDirectory> enter(const std::optional<std::string>& named, bool fresh,
                                               std::string& error);
  WorkingDirectory(WorkingDirectory&& other) noexcept;
  WorkingDirectory& operator=(WorkingDirectory&&) = delete;
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;
  // Goes back to where the run began; removes a temporary directory.
  ~WorkingDirectory();

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  [[nodiscard]] bool temporary() const { return temporary_; }
  // What was done to it before the run: "a fresh directory, removed at the end" ...
  [[nodiscard]] const std::vector<std::string>& notes() const { return notes_; }

 private:
  WorkingDirectory() = default;

  std::filesystem::path previous_;
  std::filesystem::path path_;
  bool temporary_ = false;
  bool active_ = false;
  std::vector<std::string> notes_;
};

// What the driver is given in the current directory.
struct DriverFilesGiven {
  std::vector<std::string> configLines;  // the configuration written, line by line
  // The MSD database it will load, or that there is none; temporary files of saves left there.
  std::vector<std::string> notes;
};

// Writes the configuration file and says what the driver is given in the current directory.
// Nothing, and `error` with the reason, when the driver's files cannot be written there: the
// configuration (written and read back the same), a new file (the MSD database's save).
std::optional<DriverFilesGiven> giveDriverItsFiles(const std::string& configurationText,
                                                   std::string& error);

}  // namespace dedado::tools
