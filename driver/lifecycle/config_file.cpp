/*
 * Reads the instance's settings file and applies it to the state's alarm and RBE fields. The file
 * is opened through a FileSystem, the system one by default. Its first CONFIG_FILE_MAX bytes go in
 * 512-byte chunks to a ConfigLineSplitter, which passes lines to a ConfigExaminer working on a
 * ConfigSettings seeded from the state.
 */
#include "lifecycle/config_file.h"

#include <array>
#include <cstdint>

#include "outside/host_runtime.h"

namespace dedado {

namespace {

constexpr std::size_t CHUNK_BYTES = 512;

// Feeds the file's first CONFIG_FILE_MAX bytes to the splitter; true when the file ended within
// them, false when more follows (nothing of it is read beyond one chunk) or a read failed.
bool feedFile(platform::FileHandle file, const platform::FileSystem& files,
              ConfigLineSplitter& splitter, ConfigExaminer& examiner, bool& readError) {
  std::array<std::uint8_t, CHUNK_BYTES> chunk;
  std::size_t total = 0;
  for (;;) {
    const std::ptrdiff_t got = files.read(file, chunk);
    if (got < 0) {
      readError = true;
      return false;
    }
    if (got == 0) return true;
    const auto bytes = static_cast<std::size_t>(got);
    // The chunk that crosses the limit is fed only up to it: with 900 bytes fed, a limit of 1024
    // and 512 bytes read, 124 are fed and reading stops.
    if (total + bytes > CONFIG_FILE_MAX) {
      splitter.feed(std::span<const std::uint8_t>(chunk.data(), CONFIG_FILE_MAX - total), examiner);
      return false;
    }
    splitter.feed(std::span<const std::uint8_t>(chunk.data(), bytes), examiner);
    total += bytes;
  }
}

}  // namespace

int readConfigFile(VpiState& state) {
  return readConfigFile(state, platform::systemFiles());
}

int readConfigFile(VpiState& state, const platform::FileSystem& files) {
  platform::OpenRefusal refusal = platform::OpenRefusal::NONE;
  const platform::FileHandle file = files.openRegular(CONFIG_FILE, refusal);
  if (file == platform::NO_FILE) {
    err(host::LOG_NOTICE, "DedADO: File DedADO.int not found !");
    if (refusal == platform::OpenRefusal::NOT_REGULAR) {
      err(host::LOG_NOTICE, "DedADO: DedADO.int is not a regular file, not read");
    } else if (refusal == platform::OpenRefusal::FAILED) {
      err(host::LOG_NOTICE, "DedADO: DedADO.int exists but can not be opened, not read");
    }
    return 0;
  }

  // Seeding from the current values means a field the file does not set keeps its value. The
  // settings are copied back even after a read error or an over-long file, so lines already
  // examined take effect.
  ConfigSettings settings{
      .alarmsOn = state.alarmsOn, .rbeOn = state.rbeOn, .rbeRate = state.rbeRate};
  ConfigLineSplitter splitter;
  ConfigExaminer examiner(settings);
  bool readError = false;
  const bool whole = feedFile(file, files, splitter, examiner, readError);
  files.close(file);
  // finish runs only when the whole file was fed.
  if (whole) {
    splitter.finish(examiner);
  } else if (readError) {
    err(host::LOG_NOTICE, "DedADO: Read error in DedADO.int, the rest not read");
  } else {
    err(host::LOG_NOTICE, "DedADO: DedADO.int longer than %d bytes, the lines past them not read",
        static_cast<int>(CONFIG_FILE_MAX));
  }
  state.alarmsOn = settings.alarmsOn;
  state.rbeOn = settings.rbeOn;
  state.rbeRate = settings.rbeRate;
  return 1;
}

}  // namespace dedado
