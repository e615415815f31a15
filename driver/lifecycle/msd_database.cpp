/*
 * Saves the gate table as fixed-size records, one per gate in table order, to a temporary file
 * that replaces the database file only after every step succeeded, and loads the records back into
 * the gates at start-up. A failed save removes the temporary file and logs the step that failed. A
 * load fills gates in order until the file runs out, and logs a short, unreadable or overlong file
 * without refusing it.
 */
#include "lifecycle/msd_database.h"

#include <array>
#include <cstdio>

#include "outside/host_runtime.h"

namespace dedado {

namespace {

// Writes every record to the open temporary file and puts it on the disk; the text of the step
// that failed, or nullptr.
const char* writeRecords(const VpiState& state, std::FILE* file,
                         const platform::FileSystem& files) {
  std::array<std::uint8_t, GATE_RECORD_SIZE> record{};
  for (const auto& gate : state.gates) {
    encodeGateRecord(gate, record);
    if (!files.write(file, record)) return "write";
  }
  if (!files.flushToDisk(file)) return "flush";
  return nullptr;
}

void logSaveFailure(const char* step) {
  err(host::LOG_NOTICE, "DedADO: Can not save Bristol database (%s of %s failed), %s kept", step,
      MSD_DATABASE_TEMP_FILE, MSD_DATABASE_FILE);
}

}  // namespace

void saveMsdDatabase(const VpiState& state) {
  saveMsdDatabase(state, platform::systemFiles());
}

void saveMsdDatabase(const VpiState& state, const platform::FileSystem& files) {
  std::FILE* file = files.open(MSD_DATABASE_TEMP_FILE, "wb");
  if (file == nullptr) {
    logSaveFailure("create");
    return;
  }
  err(host::LOG_NOTICE, "DedADO: Write Bristol database to file !!");

  const char* failed = writeRecords(state, file, files);
  // The close writes what the stream still buffers; it counts even after a failure, so that the
  // stream is never left open.
  if (!files.close(file) && failed == nullptr) failed = "close";
  // The replace runs only after the write, flush and close all succeeded, so a temporary file from
  // a failed save never takes the database's place.
  if (failed == nullptr && !files.replace(MSD_DATABASE_TEMP_FILE, MSD_DATABASE_FILE)) {
    failed = "rename";
  }
  if (failed != nullptr) {
    files.remove(MSD_DATABASE_TEMP_FILE);
    logSaveFailure(failed);
  }
}

int loadMsdDatabase(VpiState& state) {
  std::FILE* file = std::fopen(MSD_DATABASE_FILE, "rb");
  if (file == nullptr) {
    err(host::LOG_NOTICE, "DedADO: Can not find QelMSD.dat file !");
    return 0;
  }
  err(host::LOG_NOTICE, "DedADO: Read Bristol database from file !!");

  // Counts only records read in full; a cut last record is still handed to decodeGateRecord but
  // not counted.
  std::size_t wholeRecords = 0;
  for (auto& gate : state.gates) {
    std::array<std::uint8_t, GATE_RECORD_SIZE> record{};
    const std::size_t got = std::fread(record.data(), 1, record.size(), file);
    if (got == 0) break;
    decodeGateRecord(std::span<const std::uint8_t>(record.data(), got), gate);
    if (got < record.size()) break;
    ++wholeRecords;
  }
  const bool readError = std::ferror(file) != 0;
  // Probed only when every gate got a whole record: one more byte then means the file holds more
  // than GATE_TABLE_SIZE records.
  const bool longer = wholeRecords == GATE_TABLE_SIZE && std::fgetc(file) != EOF;
  std::fclose(file);

  if (readError) {
    err(host::LOG_NOTICE, "DedADO: Read error in QelMSD.dat after %d whole gates, rest kept",
        static_cast<int>(wholeRecords));
  } else if (wholeRecords < GATE_TABLE_SIZE) {
    err(host::LOG_NOTICE, "DedADO: QelMSD.dat holds %d whole gates of %d, rest kept",
        static_cast<int>(wholeRecords), static_cast<int>(GATE_TABLE_SIZE));
  } else if (longer) {
    err(host::LOG_NOTICE, "DedADO: QelMSD.dat is longer than %d gates, rest ignored",
        static_cast<int>(GATE_TABLE_SIZE));
  }
  // Any file that opened counts as loaded, whatever the checks above logged.
  return 1;
}

}  // namespace dedado
