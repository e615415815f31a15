/*
 * Prepares the directory the driver runs in and tells what it finds there. WorkingDirectory::enter
 * either makes a "dedado-run-<pid>-XXXXXX" directory under the system's temporary directory, first
 * removing those of runs whose processes are gone, or takes a named directory, created when
 * missing and with --fresh cleared of the driver's files. It then makes that the process's current
 * directory; the destructor of the active object goes back and removes only a directory it made.
 * giveDriverItsFiles, called once inside it, checks that the MSD database can be saved there,
 * writes and reads back the configuration, and collects notes through describeMsdFile.
 */
#include "run/working_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <ctime>
#include <fstream>
#include <set>

#include "host/process_id.h"
#include "host/unique_directory.h"
#include "state/gate_slot.h"
#include "state/vpi_state.h"
#include "text/local_time.h"

namespace dedado::tools {

namespace fs = std::filesystem;

namespace {

constexpr const char* CONFIG_FILE = "dedADO.int";
constexpr const char* MSD_FILE = "QelMSD.dat";
constexpr const char* RUN_PREFIX = "dedado-run-";
// A file written and removed at once, to learn whether the directory takes new files.
constexpr const char* WRITE_PROBE = ".dedado-write-probe";

// The driver's files: its configuration, its MSD database and the temporary files of its saves.
bool driverFile(const std::string& name) {
  // Exactly "dedADO.int" or "QelMSD.dat", or any name beginning "QelMSD.dat.", such as a save's
  // temporary file; "QelMSD.dat2" is not one.
  return name == CONFIG_FILE || name == MSD_FILE || name.starts_with(std::string(MSD_FILE) + ".");
}

std::string kindOf(fs::file_type type) {
  switch (type) {
    case fs::file_type::directory:
      return "a directory";
    case fs::file_type::symlink:
      return "a symbolic link";
    case fs::file_type::fifo:
      return "a FIFO";
    case fs::file_type::block:
    case fs::file_type::character:
      return "a device";
    case fs::file_type::socket:
      return "a socket";
    default:
      return "not a regular file";
  }
}

std::string modified(const char* name) {
  struct stat info {};
  if (::stat(name, &info) != 0) return "at an unknown time";
  std::tm local{};
  char text[32];
  // A time that cannot be made local, or text that does not fit the buffer, gives the same answer
  // as a failed stat.
  if (!localTime(info.st_mtime, local) ||
      std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0) {
    return "at an unknown time";
  }
  return text;
}

std::string rtuList(const std::set<std::uint16_t>& rtus) {
  std::string text;
  std::size_t i = 0;
  for (const auto rtu : rtus) {
    // Commas between items and " and " before the last: {1, 2, 3} gives "1, 2 and 3"; from the
    // thirteenth on the rest is counted, so 13 RTUs end "12 and 1 more".
    if (i > 0) text += i + 1 == rtus.size() ? " and " : ", ";
    if (i == 12) {
      text += std::to_string(rtus.size() - 12) + " more";
      break;
    }
    text += std::to_string(rtu);
    ++i;
  }
  return text;
}

std::string describeMsdFile() {
  std::error_code failed;
  // symlink_status does not follow a link, so a link named QelMSD.dat is told as a link, not as
  // its target.
  const auto status = fs::symlink_status(MSD_FILE, failed);
  if (failed || status.type() == fs::file_type::not_found) {
    return std::string(MSD_FILE) + ": none, so the driver learns every MSD by name";
  }
  if (status.type() != fs::file_type::regular) {
    return std::string(MSD_FILE) + " is " + kindOf(status.type()) +
           ", not a regular file: the driver will not read it";
  }
  std::ifstream file(MSD_FILE, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
  std::size_t withMsd = 0;
  std::set<std::uint16_t> rtus;
  // Only whole records, and at most one table's worth, are decoded: a file of two and a half
  // records gives two, and bytes past a whole table are not read as records.
  const std::size_t records = std::min(bytes.size() / GATE_RECORD_SIZE, GATE_TABLE_SIZE);
  for (std::size_t i = 0; i < records; ++i) {
    GateSlot slot{};
    decodeGateRecord(std::span(bytes).subspan(i * GATE_RECORD_SIZE, GATE_RECORD_SIZE), slot);
    if (slot.msd == 0) continue;
    ++withMsd;
    rtus.insert(slot.rtuAddress);
  }
  std::string text = std::string(MSD_FILE) + " from an earlier run (written " + modified(MSD_FILE) +
                     ", " + std::to_string(bytes.size()) + " bytes";
  if (bytes.size() != GATE_TABLE_SIZE * GATE_RECORD_SIZE) {
    text += ", not the " + std::to_string(GATE_TABLE_SIZE * GATE_RECORD_SIZE) + " of a whole table";
  }
  text += "): the driver loads " + std::to_string(withMsd) + " gate records with MSDs";
  if (!rtus.empty()) text += ", of RTU" + std::string(rtus.size() > 1 ? "s " : " ") + rtuList(rtus);
  return text;
}

// The process id in the name of a run's own directory, "dedado-run-<id>-XXXXXX"; 0 for any other.
long runProcessOf(const std::string& name) {
  if (!name.starts_with(RUN_PREFIX)) return 0;
  long id = 0;
  std::size_t at = std::string_view(RUN_PREFIX).size();
  const std::size_t digits = at;
  // At most ten digits are read; an eleventh leaves `at` on a digit, not '-', and the name gives
  // 0.
  for (; at < name.size() && name[at] >= '0' && name[at] <= '9' && at - digits < 10; ++at) {
    id = id * 10 + (name[at] - '0');
  }
  // At least one digit, then '-', then exactly six characters: "dedado-run-12-abc" gives 0, and so
  // does a process id of 0, so such a directory is never removed here.
  if (at == digits || at >= name.size() || name[at] != '-' || name.size() - at - 1 != 6) return 0;
  return id;
}

// A run removes its own directory on every way out it lives through; one killed outright cannot.
// The directories of runs whose processes no longer exist are removed here, and said.
void removeDirectoriesOfEndedRuns(const fs::path& parent, std::vector<std::string>& notes) {
  std::error_code failed;
  std::vector<std::string> removed;
  for (const auto& item : fs::directory_iterator(parent, failed)) {
    const std::string name = item.path().filename().string();
    const long id = runProcessOf(name);
    std::error_code ignored;
    // Only directories are removed, and only when their process is gone, so those of runs still
    // going are left.
    if (id == 0 || !item.is_directory(ignored) || !processIsGone(id)) continue;
    // remove_all gives -1 on failure; a directory counts as removed only without an error.
    if (fs::remove_all(item.path(), ignored) != static_cast<std::uintmax_t>(-1) && !ignored) {
      removed.push_back(item.path().string());
    }
  }
  if (removed.empty()) return;
  std::string list;
  // At most five paths are named: seven removed read "a, b, c, d, e and 2 more".
  for (std::size_t i = 0; i < removed.size() && i < 5; ++i) list += (i ? ", " : "") + removed[i];
  if (removed.size() > 5) list += " and " + std::to_string(removed.size() - 5) + " more";
  notes.push_back("removed " + std::to_string(removed.size()) + " director" +
                  (removed.size() == 1 ? "y" : "ies") +
                  " of earlier runs whose processes had ended without removing them: " + list);
}

}  // namespace

std::optional<WorkingDirectory> WorkingDirectory::enter(const std::optional<std::string>& named,
                                                        bool fresh, std::string& error) {
  WorkingDirectory directory;
  std::error_code failed;
  directory.previous_ = fs::current_path(failed);
  if (named) {
    // From here one error_code carries through: each later step runs only while it is clear, and
    // the first failure is reported at the end.
    directory.path_ = fs::absolute(*named, failed);
    // A named path that exists as something other than a directory is refused with its own
    // message.
    if (!failed && fs::exists(directory.path_) && !fs::is_directory(directory.path_)) {
      error = *named + " is not a directory";
      return std::nullopt;
    }
    const bool existed = !failed && fs::exists(directory.path_);
    if (!failed) fs::create_directories(directory.path_, failed);
    if (!failed && fresh) {
      std::vector<std::string> removed;
      for (const auto& item : fs::directory_iterator(directory.path_, failed)) {
        const std::string name = item.path().filename().string();
        // Seen without following links: a link is removed as a link, while a directory or any
        // other kind is left with a note.
        const auto type = item.symlink_status().type();
        if (!driverFile(name)) continue;
        if (type != fs::file_type::regular && type != fs::file_type::symlink) {
          directory.notes_.push_back("left " + name + " in place: it is " + kindOf(type));
          continue;
        }
        if (fs::remove(item.path(), failed)) removed.push_back(name);
        if (failed) break;
      }
      directory.notes_.push_back(removed.empty()
                                     ? "--fresh: none of the driver's files was there"
                                     : "--fresh: removed " + std::to_string(removed.size()) +
                                           " of the driver's files");
    }
    // A new directory gets its own note; an existing one gets the kept note only without --fresh,
    // whose note already says what was done.
    if (!existed) {
      directory.notes_.push_back("a new directory, kept after the run");
    } else if (!fresh) {
      directory.notes_.push_back(
          "kept: the driver's files of earlier runs there are used "
          "(--fresh removes them first)");
    }
  } else {
    const fs::path parent = fs::temp_directory_path(failed);
    // Ended runs are cleared before this run's directory exists; a temporary directory that cannot
    // be found skips both this and making one.
    if (!failed) removeDirectoriesOfEndedRuns(parent, directory.notes_);
    // The process id in the name tells a later run whether this one still exists.
    const std::string prefix = std::string(RUN_PREFIX) + std::to_string(currentProcessId()) + "-";
    if (!failed) directory.path_ = makeUniqueDirectory(parent, prefix, failed);
    // Only a directory this run made is removed at its end.
    directory.temporary_ = !failed;
    if (failed) directory.path_ = parent / "dedado-run-*";
    directory.notes_.push_back(
        "a fresh directory of this run, removed at its end (--dir DIR "
        "keeps one)");
  }
  if (!failed) fs::current_path(directory.path_, failed);
  if (failed) {
    error = "cannot work in " + directory.path_.string() + ": " + failed.message();
    // A directory made here is removed at once: the local's destructor does nothing while
    // `active_` is false.
    if (directory.temporary_) fs::remove_all(directory.path_, failed);
    return std::nullopt;
  }
  // Only a directory entered successfully is active; returning moves it into the optional, and the
  // moved-from local is made inactive so its destructor leaves the directory alone.
  directory.active_ = true;
  return directory;
}

WorkingDirectory::WorkingDirectory(WorkingDirectory&& other) noexcept
    : previous_(std::move(other.previous_)),
      path_(std::move(other.path_)),
      temporary_(other.temporary_),
      active_(other.active_),
      notes_(std::move(other.notes_)) {
  other.active_ = false;
}

WorkingDirectory::~WorkingDirectory() {
  if (!active_) return;
  std::error_code ignored;
  fs::current_path(previous_, ignored);
  if (temporary_) fs::remove_all(path_, ignored);
}

std::optional<DriverFilesGiven> giveDriverItsFiles(const std::string& configurationText,
                                                   std::string& error) {
  DriverFilesGiven given;
  const std::string here = fs::current_path().string();
  // The driver saves its MSD database to a new file beside the old one and renames it over: the
  // directory must take a new file, and the old one, when there is one, must be a file.
  std::error_code failed;
  // Only a directory named QelMSD.dat is refused here; a missing file passes, and a link passes
  // because its target is not looked at.
  const auto msdStatus = fs::symlink_status(MSD_FILE, failed);
  if (!failed && msdStatus.type() == fs::file_type::directory) {
    error = "cannot run in " + here + ": " + MSD_FILE +
            " there is a directory, so the driver could not save its MSD database";
    return std::nullopt;
  }
  {
    std::ofstream probe(WRITE_PROBE, std::ios::trunc);
    const bool written = probe && (probe << "x") && probe.flush();
    probe.close();
    fs::remove(WRITE_PROBE, failed);
    if (!written) {
      error = "cannot run in " + here +
              ": a new file cannot be written there, so the driver could not save its MSD "
              "database";
      return std::nullopt;
    }
  }
  {
    std::ofstream config(CONFIG_FILE, std::ios::binary | std::ios::trunc);
    const bool written = config && (config << configurationText) && config.flush();
    config.close();
    // Read back: the heading says what the driver will really read.
    std::ifstream back(CONFIG_FILE, std::ios::binary);
    const std::string read((std::istreambuf_iterator<char>(back)),
                           std::istreambuf_iterator<char>());
    if (!written || read != configurationText) {
      error = "cannot run in " + here + ": " + CONFIG_FILE + " cannot be written there";
      return std::nullopt;
    }
  }
  std::string line;
  // Lines are split at newline characters only: text ending in a newline gives no empty last line,
  // an empty line in between is kept, and a carriage return stays in its line.
  for (const char c : configurationText) {
    if (c != '\n') {
      line += c;
      continue;
    }
    given.configLines.push_back(std::move(line));
    line.clear();
  }
  if (!line.empty()) given.configLines.push_back(std::move(line));
  std::vector<std::string>& lines = given.notes;
  lines.push_back(describeMsdFile());
  for (const auto& item : fs::directory_iterator(".", failed)) {
    const std::string name = item.path().filename().string();
    if (name.starts_with(std::string(MSD_FILE) + ".")) {
      lines.push_back(name +
                      ": a save's temporary file left by a process that ended during a "
                      "save; the driver never reads it");
    }
  }
  return given;
}

}  // namespace dedado::tools
