// The MSD database file: round trip, short, long and empty files, and saves that fail, on every
// platform. What only one platform has (FIFOs, links, a killed save; a replace refused while
// another handle holds the file) is in msd_database_test_posix.cpp and msd_database_test_win32.cpp.

#include <unistd.h>

#include <cstdio>
#include <optional>
#include <thread>

#include "msd_database_fixture.h"

namespace dedado::test {
namespace {

TEST_F(MsdDatabase, SavedTableLoadsBackRecordForRecord) {
  fillPattern(state(), 1);
  const Bytes saved = tableImage(state());
  saveMsdDatabase(state());
  EXPECT_EQ(logTexts(), std::vector<std::string>{"DedADO: Write Bristol database to file !!"});
  EXPECT_EQ(readFile("QelMSD.dat"), saved);
  EXPECT_EQ(directoryNames(), std::vector<std::string>{"QelMSD.dat"}) << "no temporary file left";

  resetTables(state());
  test::resetStandins();
  EXPECT_EQ(loadMsdDatabase(state()), 1);
  EXPECT_EQ(tableImage(state()), saved);
  EXPECT_EQ(logTexts(), std::vector<std::string>{"DedADO: Read Bristol database from file !!"});
}

// The temporary file is named for this process and this instance block: "QelMSD.dat." and
// "<pid>-<address>", a name no other live save can have.
TEST_F(MsdDatabase, TheTemporaryFileIsNamedForTheProcessAndTheInstance) {
  char expected[64];
  std::snprintf(expected, sizeof expected, "QelMSD.dat.%lu-%llx",
                static_cast<unsigned long>(getpid()),
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(&state())));
  EXPECT_EQ(tempName(), expected);
  test::InstanceBlock other;
  EXPECT_NE(std::string(msdTempName(other.state()).text), tempName());
}

TEST_F(MsdDatabase, SaveReplacesAnExistingFileWholeAndIsAlwaysFullLength) {
  writeFile("QelMSD.dat", Bytes(FILE_SIZE + 100, 0xAB));
  resetTables(state());
  saveMsdDatabase(state());
  EXPECT_EQ(readFile("QelMSD.dat"), tableImage(state()));
}

// Two instances of one process saving at once, each through a file of its own: the file always
// holds the whole table of one of them, never records of both, and no save fails.
TEST_F(MsdDatabase, TwoInstancesSavingAtOnceNeverMixTheirTables) {
  test::InstanceBlock other;
  fillPattern(state(), 10);
  fillPattern(other.state(), 11);
  const Bytes mine = tableImage(state());
  const Bytes theirs = tableImage(other.state());
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    std::thread first([&] { saveMsdDatabase(state()); });
    std::thread second([&] { saveMsdDatabase(other.state()); });
    first.join();
    second.join();
    const Bytes file = readFile("QelMSD.dat");
    EXPECT_TRUE(file == mine || file == theirs);
    EXPECT_EQ(directoryNames(), std::vector<std::string>{"QelMSD.dat"});
  }
  for (const auto& line : logTexts()) {
    if (REPLACE_MAY_BE_REFUSED_DURING_ANOTHER &&
        line.starts_with("DedADO: Can not save Bristol database (rename of QelMSD.dat.") &&
        line.ends_with(" failed), QelMSD.dat kept")) {
      continue;
    }
    EXPECT_EQ(line, "DedADO: Write Bristol database to file !!");
  }
}

TEST_F(MsdDatabase, MissingFileLeavesTheTable) {
  fillPattern(state(), 4);
  const Bytes before = tableImage(state());
  EXPECT_EQ(loadMsdDatabase(state()), 0);
  EXPECT_EQ(tableImage(state()), before);
  EXPECT_EQ(logTexts(), std::vector<std::string>{"DedADO: Can not find QelMSD.dat file !"});
}

// Only a regular file is read: a directory must not read as an empty file (a FIFO, which must not
// hang start-up, is POSIX's own: msd_database_test_posix.cpp).
TEST_F(MsdDatabase, WhatIsNotARegularFileIsNotRead) {
  fillPattern(state(), 4);
  const Bytes before = tableImage(state());
  const std::vector<std::string> refused{"DedADO: Can not find QelMSD.dat file !",
                                         "DedADO: QelMSD.dat is not a regular file, not read"};
  std::filesystem::create_directory("QelMSD.dat");
  EXPECT_EQ(loadMsdDatabase(state()), 0);
  EXPECT_EQ(tableImage(state()), before);
  EXPECT_EQ(logTexts(), refused);
}

// A read that fails part-way: the records read before it stand, the rest of the table keeps its
// values, and a line says how far the file was read.
TEST_F(MsdDatabase, AReadErrorKeepsWhatWasReadAndSaysSo) {
  class FailingRead final : public platform::FileSystem {
   public:
    std::ptrdiff_t read(platform::FileHandle file, std::span<std::uint8_t> buffer) const override {
      if (++reads_ == 3) return -1;
      return FileSystem::read(file, buffer);
    }

   private:
    mutable int reads_ = 0;
  };
  fillPattern(state(), 15);
  const Bytes file = tableImage(state());
  writeFile("QelMSD.dat", file);
  fillPattern(state(), 16);
  const Bytes before = tableImage(state());
  EXPECT_EQ(loadMsdDatabase(state(), FailingRead()), 1);
  const Bytes after = tableImage(state());
  const auto readBytes = static_cast<long>(2 * 512 * GATE_RECORD_SIZE);  // two chunks
  EXPECT_TRUE(std::equal(after.begin(), after.begin() + readBytes, file.begin()));
  EXPECT_TRUE(std::equal(after.begin() + readBytes, after.end(), before.begin() + readBytes));
  EXPECT_EQ(logTexts(), (std::vector<std::string>{
                            "DedADO: Read Bristol database from file !!",
                            "DedADO: Read error in QelMSD.dat after 1024 whole gates, rest kept"}));
}

TEST_F(MsdDatabase, ShortLongAndEmptyFiles) {
  struct Case {
    const char* name;
    std::size_t length;
    std::vector<std::string> lines;
  };
  const std::string read = "DedADO: Read Bristol database from file !!";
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
  file.resize(FILE_SIZE + 5, 0x5A);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::resetStandins();
    writeFile("QelMSD.dat", Bytes(file.begin(), file.begin() + static_cast<long>(c.length)));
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

// The decoder works on bytes fed in any chunks: a record that straddles two chunks, or a chunk
// of one byte, lays the same table.
TEST_F(MsdDatabase, TheDecoderGivesTheSameTableWhateverTheChunks) {
  fillPattern(state(), 14);
  Bytes file = tableImage(state());
  file.resize(FILE_SIZE - 7);  // a last record cut short too
  for (const std::size_t chunk :
       {std::size_t{1}, std::size_t{5}, std::size_t{12}, std::size_t{4099}, FILE_SIZE}) {
    SCOPED_TRACE(chunk);
    test::InstanceBlock target;
    resetTables(target.state());
    MsdFileDecoder decoder(target.state().gates);
    for (std::size_t at = 0; at < file.size(); at += chunk) {
      decoder.feed(
          std::span<const std::uint8_t>(file).subspan(at, std::min(chunk, file.size() - at)));
    }
    const MsdFileSummary summary = decoder.finish();
    EXPECT_EQ(summary.wholeRecords, GATE_TABLE_SIZE - 1);
    EXPECT_EQ(summary.cutRecordBytes, 5u);
    EXPECT_FALSE(summary.longer);
    const Bytes laid = tableImage(target.state());
    EXPECT_TRUE(std::equal(file.begin(), file.end(), laid.begin()));
  }
}

TEST_F(MsdDatabase, RecordCutShortReplacesOnlyItsFirstBytes) {
  resetTables(state());
  Bytes file(30);
  for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<std::uint8_t>(i + 1);
  writeFile("QelMSD.dat", file);
  state().gates[2] = {.value = 0xCCCCCCCC,
                      .rtuAddress = 0xAAAA,
                      .msd = 0xAAAA,
                      .dbVersion = 0xBBAA,
                      .status = 2,
                      .flags = 0xDD};
  loadMsdDatabase(state());
  // Gate 2 gets bytes 24 to 29: rtuAddress, status, msd and the low byte of dbVersion.
  const GateSlot& g = state().gates[2];
  EXPECT_EQ(g.rtuAddress, 0x1A19);
  EXPECT_EQ(g.status, 0x1B);
  EXPECT_EQ(g.msd, 0x1D1C);
  EXPECT_EQ(g.dbVersion, 0xBB1E);
  EXPECT_EQ(g.value, 0xCCCCCCCCu);
  EXPECT_EQ(g.flags, 0xDD);
  EXPECT_EQ(state().gates[1].flags, 24);
  EXPECT_EQ(state().gates[3].status, GATE_PENDING);
}

// The system's files, with one step made to fail: the Nth write of a chunk of records, the flush
// to the disk, the close, the rename or the creation of the temporary file.
class FailingFiles : public platform::FileSystem {
 public:
  enum class Step { CREATE, WRITE, FLUSH, CLOSE, RENAME };
  FailingFiles(Step step, std::size_t write = 0) : step_(step), failingWrite_(write) {}

  platform::FileHandle createNew(const char* name) const override {
    return step_ == Step::CREATE ? platform::NO_FILE : FileSystem::createNew(name);
  }
  bool writeAll(platform::FileHandle file, std::span<const std::uint8_t> bytes) const override {
    if (step_ == Step::WRITE && ++writes_ == failingWrite_) return false;
    return FileSystem::writeAll(file, bytes);
  }
  bool flushToDisk(platform::FileHandle file) const override {
    return step_ != Step::FLUSH && FileSystem::flushToDisk(file);
  }
  bool close(platform::FileHandle file) const override {
    return FileSystem::close(file) && step_ != Step::CLOSE;
  }
  bool replace(const char* from, const char* to) const override {
    return step_ != Step::RENAME && FileSystem::replace(from, to);
  }

 private:
  Step step_;
  std::size_t failingWrite_;
  mutable std::size_t writes_ = 0;
};

TEST_F(MsdDatabase, FailedSaveKeepsThePreviousFileWholeAndRemovesItsOwn) {
  using Step = FailingFiles::Step;
  struct Case {
    const char* name;
    FailingFiles files;
    bool writing;
    const char* step;
  };
  const std::vector<Case> cases{
      {"create", FailingFiles(Step::CREATE), false, "create"},
      {"first write", FailingFiles(Step::WRITE, 1), true, "write"},
      {"middle write", FailingFiles(Step::WRITE, 30), true, "write"},
      {"last write", FailingFiles(Step::WRITE, 64), true, "write"},
      {"flush", FailingFiles(Step::FLUSH), true, "flush"},
      {"close", FailingFiles(Step::CLOSE), true, "close"},
      {"rename", FailingFiles(Step::RENAME), true, "rename"},
  };
  fillPattern(state(), 5);
  saveMsdDatabase(state());
  const Bytes previous = readFile("QelMSD.dat");
  ASSERT_EQ(previous.size(), FILE_SIZE);

  fillPattern(state(), 6);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::resetStandins();
    saveMsdDatabase(state(), c.files);
    EXPECT_EQ(readFile("QelMSD.dat"), previous);
    EXPECT_EQ(directoryNames(), std::vector<std::string>{"QelMSD.dat"});
    std::vector<std::string> lines;
    if (c.writing) lines.emplace_back("DedADO: Write Bristol database to file !!");
    lines.push_back(std::string("DedADO: Can not save Bristol database (") + c.step + " of " +
                    tempName() + " failed), QelMSD.dat kept");
    EXPECT_EQ(logTexts(), lines);
  }
  // The next save that succeeds puts the new table in place.
  saveMsdDatabase(state());
  EXPECT_EQ(readFile("QelMSD.dat"), tableImage(state()));
}

}  // namespace
}  // namespace dedado::test
