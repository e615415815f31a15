// The MSD database file: round trip, short, long and empty files, and saves that fail or are
// killed part-way, which must leave the previous file whole.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "lifecycle/msd_database.h"
#include "state/tables.h"
#include "support/fresh_directory.h"
#include "support/instance_block.h"
#include "support/standins.h"

namespace dedado {
namespace {

using Bytes = std::vector<std::uint8_t>;
// The file length a full save writes and a full load expects: one fixed-size record per gate, laid
// out in gate id order.
constexpr std::size_t FILE_SIZE = GATE_TABLE_SIZE * GATE_RECORD_SIZE;

// A file that cannot be opened gives an unopened filebuf, whose first read is end of file, so a
// missing file reads as no bytes.
Bytes readFile(const std::string& name) {
  std::ifstream file(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// The unnamed stream is closed at the end of this statement, so the whole content is on disk
// before the caller reads or loads it.
void writeFile(const std::string& name, const Bytes& content) {
  std::ofstream(name, std::ios::binary)
      .write(reinterpret_cast<const char*>(content.data()),
             static_cast<std::streamsize>(content.size()));
}

// Every record of the table as the file holds it.
Bytes tableImage(const VpiState& state) {
  // Record id goes at byte id * 12, the same place the file holds it, so two images are equal
  // exactly when the tables would save identically.
  Bytes image(FILE_SIZE);
  for (std::size_t id = 0; id < GATE_TABLE_SIZE; ++id) {
    encodeGateRecord(state.gates[id],
                     std::span<std::uint8_t, GATE_RECORD_SIZE>(image.data() + id * 12, 12));
  }
  return image;
}

// A table in which every gate differs from its neighbours and from the reset values.
void fillPattern(VpiState& state, std::uint32_t seed) {
  for (std::uint32_t id = 0; id < GATE_TABLE_SIZE; ++id) {
    // Unsigned arithmetic wraps, so this never overflows; each narrower field takes a different
    // shift of x and status takes x % 3.
    const std::uint32_t x = (id + 1) * 2654435761u + seed;
    state.gates[id] = {x,
                       static_cast<std::uint16_t>(x >> 3),
                       static_cast<std::uint16_t>(x >> 7),
                       static_cast<std::uint16_t>(x >> 11),
                       static_cast<std::uint8_t>(x % 3),
                       static_cast<std::uint8_t>(x >> 13)};
  }
}

class MsdDatabase : public test::StandinTest {
 protected:
  VpiState& state() { return block_.state(); }
  test::FreshDirectory directory_;
  test::InstanceBlock block_;
};

TEST_F(MsdDatabase, SavedTableLoadsBackRecordForRecord) {
  fillPattern(state(), 1);
  const Bytes saved = tableImage(state());
  // The save runs with its default file system, and success must leave no temporary file behind.
  saveMsdDatabase(state());
  EXPECT_EQ(logTexts(), std::vector<std::string>{"DedADO: Write Bristol database to file !!"});
  EXPECT_EQ(readFile("QelMSD.dat"), saved);
  EXPECT_FALSE(std::filesystem::exists("QelMSD.dat.tmp"));

  resetTables(state());
  // Clears the save's log line so that only the load's line is compared.
  test::resetStandins();
  EXPECT_EQ(loadMsdDatabase(state()), 1);
  EXPECT_EQ(tableImage(state()), saved);
  EXPECT_EQ(logTexts(), std::vector<std::string>{"DedADO: Read Bristol database from file !!"});
}

TEST_F(MsdDatabase, SaveReplacesAnExistingFileWholeAndIsAlwaysFullLength) {
  // The old file is 100 bytes longer than a table, so a save that only overwrote in place would
  // leave a tail and fail the comparison.
  writeFile("QelMSD.dat", Bytes(FILE_SIZE + 100, 0xAB));
  resetTables(state());
  saveMsdDatabase(state());
  EXPECT_EQ(readFile("QelMSD.dat"), tableImage(state()));
}

TEST_F(MsdDatabase, ShortLongAndEmptyFiles) {
  struct Case {
    const char* name;
    std::size_t length;
    std::vector<std::string> lines;
  };
  const std::string read = "DedADO: Read Bristol database from file !!";
  // For "30 bytes": two whole 12-byte records take bytes 0 to 23, the last 6 bytes cut gate 2, and
  // the log counts only the 2 whole gates.
  const std::vector<Case> cases{
      {"empty", 0, {read, "DedADO: QelMSD.dat holds 0 whole gates of 32768, rest kept"}},
      {"30 bytes", 30, {read, "DedADO: QelMSD.dat holds 2 whole gates of 32768, rest kept"}},
      {"whole", FILE_SIZE, {read}},
      {"longer",
       FILE_SIZE + 5,
       {read, "DedADO: QelMSD.dat is longer than 32768 gates, rest ignored"}},
  };
  fillPattern(state(), 2);
  Bytes file = tableImage(state());
  // Padding gives the "longer" case its 5 extra bytes; every other case writes a prefix of this
  // same buffer.
  file.resize(FILE_SIZE + 5, 0x5A);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::resetStandins();
    writeFile("QelMSD.dat", Bytes(file.begin(), file.begin() + static_cast<long>(c.length)));
    // A different seed makes the table differ from the file, so bytes that were replaced can be
    // told apart from bytes that were kept.
    fillPattern(state(), 3);
    const Bytes before = tableImage(state());

    EXPECT_EQ(loadMsdDatabase(state()), 1);

    const Bytes after = tableImage(state());
    // The file's bytes replace exactly the bytes they cover, a cut record included.
    const std::size_t covered = std::min(c.length, FILE_SIZE);
    EXPECT_TRUE(
        std::equal(after.begin(), after.begin() + static_cast<long>(covered), file.begin()));
    EXPECT_TRUE(std::equal(after.begin() + static_cast<long>(covered), after.end(),
                           before.begin() + static_cast<long>(covered)));
    EXPECT_EQ(logTexts(), c.lines);
  }
}

TEST_F(MsdDatabase, RecordCutShortReplacesOnlyItsFirstBytes) {
  resetTables(state());
  Bytes file(30);
  for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<std::uint8_t>(i + 1);
  writeFile("QelMSD.dat", file);
  state().gates[2] = {0xCCCCCCCC, 0xAAAA, 0xAAAA, 0xBBAA, 2, 0xDD};
  loadMsdDatabase(state());
  // Gate 2 gets bytes 24 to 29: rtuAddress, status, msd and the low byte of dbVersion.
  const GateSlot& g = state().gates[2];
  // Byte i holds i + 1, so gate 2's bytes 24 and 25 hold 0x19 and 0x1A, read little-endian as
  // 0x1A19; dbVersion keeps its high byte 0xBB.
  EXPECT_EQ(g.rtuAddress, 0x1A19);
  EXPECT_EQ(g.status, 0x1B);
  EXPECT_EQ(g.msd, 0x1D1C);
  EXPECT_EQ(g.dbVersion, 0xBB1E);
  EXPECT_EQ(g.value, 0xCCCCCCCCu);
  EXPECT_EQ(g.flags, 0xDD);
  // Gate 1's flags is its last byte, byte 23, which holds 24.
  EXPECT_EQ(state().gates[1].flags, 24);
  // Gate 3 lies past the file's end and keeps the value resetTables gave it.
  EXPECT_EQ(state().gates[3].status, GATE_PENDING);
}

TEST_F(MsdDatabase, MissingFileLeavesTheTable) {
  fillPattern(state(), 4);
  const Bytes before = tableImage(state());
  // A missing file returns 0 and must leave every record as it was.
  EXPECT_EQ(loadMsdDatabase(state()), 0);
  EXPECT_EQ(tableImage(state()), before);
  EXPECT_EQ(logTexts(), std::vector<std::string>{"DedADO: Can not find QelMSD.dat file !"});
}

// The system's files, with one step made to fail: the Nth write of a record, the flush to the
// disk, the close, the rename or the creation of the temporary file.
class FailingFiles : public platform::FileSystem {
 public:
  enum class Step { CREATE, WRITE, FLUSH, CLOSE, RENAME };
  FailingFiles(Step step, std::size_t write = 0) : step_(step), failingWrite_(write) {}

  std::FILE* open(const char* name, const char* mode) const override {
    return step_ == Step::CREATE ? nullptr : FileSystem::open(name, mode);
  }
  bool write(std::FILE* file, std::span<const std::uint8_t> bytes) const override {
    // Writes are counted only when the write step is the one to fail; the count is 1-based, and
    // the cases assume one write call per record, so GATE_TABLE_SIZE fails the last record.
    if (step_ == Step::WRITE && ++writes_ == failingWrite_) return false;
    return FileSystem::write(file, bytes);
  }
  bool flushToDisk(std::FILE* file) const override {
    return step_ != Step::FLUSH && FileSystem::flushToDisk(file);
  }
  bool close(std::FILE* file) const override {
    // The real close runs before the failure is reported, so the handle is released even in the
    // CLOSE case.
    return FileSystem::close(file) && step_ != Step::CLOSE;
  }
  bool replace(const char* from, const char* to) const override {
    return step_ != Step::RENAME && FileSystem::replace(from, to);
  }

 private:
  Step step_;
  std::size_t failingWrite_;
  // Mutable because the overrides are const and still have to count.
  mutable std::size_t writes_ = 0;
};

TEST_F(MsdDatabase, FailedSaveKeepsThePreviousFileWhole) {
  using Step = FailingFiles::Step;
  struct Case {
    const char* name;
    FailingFiles files;
    std::vector<std::string> lines;
  };
  const std::string writing = "DedADO: Write Bristol database to file !!";
  auto failure = [](const char* step) {
    return std::string("DedADO: Can not save Bristol database (") + step +
           " of QelMSD.dat.tmp failed), QelMSD.dat kept";
  };
  const std::vector<Case> cases{
      {"create", FailingFiles(Step::CREATE), {failure("create")}},
      {"first write", FailingFiles(Step::WRITE, 1), {writing, failure("write")}},
      {"middle write", FailingFiles(Step::WRITE, 1000), {writing, failure("write")}},
      {"last write", FailingFiles(Step::WRITE, GATE_TABLE_SIZE), {writing, failure("write")}},
      {"flush", FailingFiles(Step::FLUSH), {writing, failure("flush")}},
      {"close", FailingFiles(Step::CLOSE), {writing, failure("close")}},
      {"rename", FailingFiles(Step::RENAME), {writing, failure("rename")}},
  };
  fillPattern(state(), 5);
  saveMsdDatabase(state());
  const Bytes previous = readFile("QelMSD.dat");
  ASSERT_EQ(previous.size(), FILE_SIZE);

  // A new table that differs from the saved one, so any failed save that reached QelMSD.dat would
  // change its bytes.
  fillPattern(state(), 6);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::resetStandins();
    saveMsdDatabase(state(), c.files);
    EXPECT_EQ(readFile("QelMSD.dat"), previous);
    // Each failure, the create included, must leave no temporary file.
    EXPECT_FALSE(std::filesystem::exists("QelMSD.dat.tmp"));
    EXPECT_EQ(logTexts(), c.lines);
  }
  // The next save that succeeds puts the new table in place.
  saveMsdDatabase(state());
  EXPECT_EQ(readFile("QelMSD.dat"), tableImage(state()));
}

// Kills the process at the Nth record, after the records before it have reached the file.
class KilledMidSave : public platform::FileSystem {
 public:
  explicit KilledMidSave(std::size_t atWrite) : atWrite_(atWrite) {}
  bool write(std::FILE* file, std::span<const std::uint8_t> bytes) const override {
    if (++writes_ == atWrite_) {
      // Pushes the buffered records to the system first, so they land in the temporary file;
      // SIGKILL cannot be caught, and no cleanup in the save runs.
      std::fflush(file);
      std::raise(SIGKILL);
    }
    return FileSystem::write(file, bytes);
  }

 private:
  std::size_t atWrite_;
  mutable std::size_t writes_ = 0;
};

TEST_F(MsdDatabase, ProcessKilledDuringTheSaveLeavesThePreviousFileWhole) {
  // The fast style forks and runs the statement in the child right away, so the child saves in
  // this test's directory with this table.
  GTEST_FLAG_SET(death_test_style, "fast");
  fillPattern(state(), 7);
  saveMsdDatabase(state());
  const Bytes previous = readFile("QelMSD.dat");

  fillPattern(state(), 8);
  // The 20000th write kills the child before that record is written, leaving 19999 whole records
  // in the temporary file.
  EXPECT_EXIT(saveMsdDatabase(state(), KilledMidSave(20000)), ::testing::KilledBySignal(SIGKILL),
              "");
  EXPECT_EQ(readFile("QelMSD.dat"), previous);
  // What the killed save left behind is only ever a temporary file, which the next save replaces.
  EXPECT_EQ(readFile("QelMSD.dat.tmp").size(), 19999 * GATE_RECORD_SIZE);
  resetTables(state());
  // The load reads the untouched previous file, not the partial temporary one.
  EXPECT_EQ(loadMsdDatabase(state()), 1);
  EXPECT_EQ(tableImage(state()), previous);

  fillPattern(state(), 9);
  saveMsdDatabase(state());
  // This save must write over the leftover temporary file and remove it.
  EXPECT_EQ(readFile("QelMSD.dat"), tableImage(state()));
  EXPECT_FALSE(std::filesystem::exists("QelMSD.dat.tmp"));
}

}  // namespace
}  // namespace dedado
