#include "database/msd_database.h"

#include <array>
#include <cstdio>

#include "database/msd_records.h"
#include "outside/host_runtime.h"

namespace dedado {

namespace {

// Records are encoded and written, and read and decoded, a chunk at a time through a buffer on
// the caller's stack: 512 records, 6 KiB.
constexpr std::size_t CHUNK_RECORDS = 512;
constexpr std::size_t CHUNK_BYTES = CHUNK_RECORDS * GATE_RECORD_SIZE;
static_assert(GATE_TABLE_SIZE % CHUNK_RECORDS == 0);

// Writes every record to the open temporary file and puts it on the disk; the text of the step
// that failed, or nullptr.
const char* writeRecords(const VpiState& state, platform::FileHandle file,
                         const platform::FileSystem& files) {
  std::array<std::uint8_t, CHUNK_BYTES> chunk;
  const std::span<const GateSlot> gates(state.gates);
  for (std::size_t first = 0; first < GATE_TABLE_SIZE; first += CHUNK_RECORDS) {
    encodeMsdRecords(gates.subspan(first, CHUNK_RECORDS), chunk);
    if (!files.writeAll(file, chunk)) return "write";
  }
  if (!files.flushToDisk(file)) return "flush";
  return nullptr;
}

}  // namespace

MsdTempName msdTempName(const VpiState& state) {
  MsdTempName name{};
  std::snprintf(name.text, sizeof name.text, "%s.%lu-%llx", MSD_DATABASE_FILE,
                static_cast<unsigned long>(platform::processId()),
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(&state)));
  return name;
}

void saveMsdDatabase(const VpiState& state) {
  saveMsdDatabase(state, platform::systemFiles());
}

void saveMsdDatabase(const VpiState& state, const platform::FileSystem& files) {
  const MsdTempName temp = msdTempName(state);
  const platform::FileHandle file = files.createNew(temp.text);
  if (file == platform::NO_FILE) {
    err(host::LOG_NOTICE, "DedADO: Can not save Bristol database (create of %s failed), %s kept",
        temp.text, MSD_DATABASE_FILE);
    return;
  }
  err(host::LOG_NOTICE, "DedADO: Write Bristol database to file !!");

  const char* failed = writeRecords(state, file, files);
  // The close counts even after a failure, so that the file is never left open.
  if (!files.close(file) && failed == nullptr) failed = "close";
  if (failed == nullptr && !files.replace(temp.text, MSD_DATABASE_FILE)) failed = "rename";
  if (failed != nullptr) {
    // Only this save's own file is removed: another instance's is never touched.
    files.remove(temp.text);
    err(host::LOG_NOTICE, "DedADO: Can not save Bristol database (%s of %s failed), %s kept",
        failed, temp.text, MSD_DATABASE_FILE);
  }
}

int loadMsdDatabase(VpiState& state) {
  return loadMsdDatabase(state, platform::systemFiles());
}

int loadMsdDatabase(VpiState& state, const platform::FileSystem& files) {
  platform::OpenRefusal refusal = platform::OpenRefusal::NONE;
  const platform::FileHandle file = files.openRegular(MSD_DATABASE_FILE, refusal);
  if (file == platform::NO_FILE) {
    err(host::LOG_NOTICE, "DedADO: Can not find QelMSD.dat file !");
    if (refusal == platform::OpenRefusal::NOT_REGULAR) {
      err(host::LOG_NOTICE, "DedADO: QelMSD.dat is not a regular file, not read");
    } else if (refusal == platform::OpenRefusal::FAILED) {
      err(host::LOG_NOTICE, "DedADO: QelMSD.dat exists but can not be opened, not read");
    }
    return 0;
  }
  err(host::LOG_NOTICE, "DedADO: Read Bristol database from file !!");

  MsdFileDecoder decoder(state.gates);
  std::array<std::uint8_t, CHUNK_BYTES> chunk;
  // One read past the table's size tells a longer file; the rest of it is never read.
  bool readError = false;
  std::size_t total = 0;
  while (total <= MSD_FILE_SIZE) {
    const std::ptrdiff_t got = files.read(file, chunk);
    if (got < 0) {
      readError = true;
      break;
    }
    if (got == 0) break;
    const auto bytes = static_cast<std::size_t>(got);
    decoder.feed(std::span<const std::uint8_t>(chunk.data(), bytes));
    total += bytes;
  }
  files.close(file);
  const MsdFileSummary summary = decoder.finish();

  const auto whole = static_cast<int>(summary.wholeRecords);
  if (readError) {
    err(host::LOG_NOTICE, "DedADO: Read error in QelMSD.dat after %d whole gates, rest kept",
        whole);
  } else if (summary.wholeRecords < GATE_TABLE_SIZE) {
    err(host::LOG_NOTICE, "DedADO: QelMSD.dat holds %d whole gates of %d, rest kept", whole,
        static_cast<int>(GATE_TABLE_SIZE));
  } else if (summary.longer) {
    err(host::LOG_NOTICE, "DedADO: QelMSD.dat is longer than %d gates, rest ignored",
        static_cast<int>(GATE_TABLE_SIZE));
  }
  return 1;
}

}  // namespace dedado
