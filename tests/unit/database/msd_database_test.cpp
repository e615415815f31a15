// The MSD database file: round trip, short, long and empty files, and saves that fail or are
// killed part-way, which must leave the previous file whole.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include "database/msd_database.h"
#include "database/msd_records.h"
#include "state/tables.h"
#include "support/fresh_directory.h"
#include "support/instance_block.h"
#include "support/standins.h"

#if defined(_WIN32)
#include "outside/windows_api.h"
#endif

namespace dedado {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t FILE_SIZE = GATE_TABLE_SIZE * GATE_RECORD_SIZE;

Bytes readFile(const std::string& name) {
  std::ifstream file(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

void writeFile(const std::string& name, const Bytes& content) {
  std::ofstream(name, std::ios::binary)
      .write(reinterpret_cast<const char*>(content.data()),
             static_cast<std::streamsize>(content.size()));
}

// Every record of the table as the file holds it.
Bytes tableImage(const VpiState& state) {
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
    const std::uint32_t x = (id + 1) * 2654435761u + seed;
    state.gates[id] = {.value = x,
                       .rtuAddress = static_cast<std::uint16_t>(x >> 3),
                       .msd = static_cast<std::uint16_t>(x >> 7),
                       .dbVersion = static_cast<std::uint16_t>(x >> 11),
                       .status = static_cast<std::uint8_t>(x % 3),
                       .flags = static_cast<std::uint8_t>(x >> 13)};
  }
}

// The names in the current directory, sorted.
std::vector<std::string> directoryNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class MsdDatabase : public test::StandinTest {
 protected:
  VpiState& state() { return block_.state(); }
  std::string tempName() { return msdTempName(state()).text; }
  test::FreshDirectory directory_;
  test::InstanceBlock block_;
};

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
#if defined(_WIN32)
    // Windows refuses a replace while another replace of the same name is under way: that save
    // says so and keeps the file, which the other save has just put in place whole.
    if (line.starts_with("DedADO: Can not save Bristol database (rename of QelMSD.dat.") &&
        line.ends_with(" failed), QelMSD.dat kept")) {
      continue;
    }
#endif
    EXPECT_EQ(line, "DedADO: Write Bristol database to file !!");
  }
}

#if defined(_WIN32)
// A handle on "QelMSD.dat" opened without FILE_SHARE_DELETE, as another instance's load, a virus
// scanner or an indexer holds it: while it is open Windows refuses to replace the file.
class FileHolder {
 public:
  explicit FileHolder(const char* name)
      : handle_(CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~FileHolder() { letGo(); }
  FileHolder(const FileHolder&) = delete;
  FileHolder& operator=(const FileHolder&) = delete;

  [[nodiscard]] bool holds() const { return handle_ != INVALID_HANDLE_VALUE; }
  void letGo() {
    if (holds()) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_;
};

// A replace refused while another holder has the file is tried again 5 times, 10 ms apart on the
// system's pause: a holder that lets go within them gets the new table saved; one that keeps the
// file gets the save's usual refusal, with the previous file whole and no temporary file left.
TEST_F(MsdDatabase, AReplaceRefusedForAMomentIsTriedAgainWithinItsBound) {
  struct Case {
    const char* name;
    std::optional<std::size_t> letGoAtPause;  // the retry pause at which the holder lets go
  };
  const std::vector<Case> cases{{"lets go at the first retry", 0},
                                {"lets go at the last retry", 4},
                                {"never lets go", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fillPattern(state(), 20);
    saveMsdDatabase(state());
    const Bytes previous = readFile("QelMSD.dat");
    test::resetStandins();

    FileHolder holder("QelMSD.dat");
    ASSERT_TRUE(holder.holds());
    standin::clock::setPauseHook([&](std::uint32_t, std::size_t index) {
      if (index == c.letGoAtPause) holder.letGo();
    });
    fillPattern(state(), 21);
    saveMsdDatabase(state());
    standin::clock::setPauseHook(nullptr);
    holder.letGo();

    const std::size_t retries = c.letGoAtPause ? *c.letGoAtPause + 1 : 5;
    EXPECT_EQ(pauseDurations(), std::vector<std::uint32_t>(retries, 10));
    EXPECT_EQ(directoryNames(), std::vector<std::string>{"QelMSD.dat"});
    std::vector<std::string> lines{"DedADO: Write Bristol database to file !!"};
    if (c.letGoAtPause) {
      EXPECT_EQ(readFile("QelMSD.dat"), tableImage(state()));
    } else {
      EXPECT_EQ(readFile("QelMSD.dat"), previous);
      lines.push_back("DedADO: Can not save Bristol database (rename of " + tempName() +
                      " failed), QelMSD.dat kept");
    }
    EXPECT_EQ(logTexts(), lines);
  }
}
#endif

// Whatever is planted under a temporary name (a link to another file, another instance's file
// left over), the save writes nothing through it and removes nothing of it.
TEST_F(MsdDatabase, ThePlantedAndTheForeignAreNeverWrittenOrRemoved) {
#if defined(_WIN32)
  GTEST_SKIP() << "symbolic links need a privilege on Windows (and Wine makes none)";
#endif
  writeFile("victim", Bytes{1, 2, 3});
  writeFile("QelMSD.dat.999-abc", Bytes{4, 5});  // another process's orphan
  std::filesystem::create_symlink("victim", "QelMSD.dat.tmp");
  fillPattern(state(), 12);
  saveMsdDatabase(state());
  EXPECT_EQ(readFile("QelMSD.dat"), tableImage(state()));

  // A link planted under this save's own name: the exclusive create refuses it.
  const Bytes saved = readFile("QelMSD.dat");
  test::resetStandins();
  std::filesystem::create_symlink("victim", tempName());
  fillPattern(state(), 13);
  saveMsdDatabase(state());
  EXPECT_EQ(readFile("victim"), (Bytes{1, 2, 3}));
  EXPECT_EQ(readFile("QelMSD.dat.999-abc"), (Bytes{4, 5}));
  EXPECT_EQ(readFile("QelMSD.dat"), saved) << "the previous file stands";
  EXPECT_TRUE(std::filesystem::is_symlink(tempName())) << "not removed: not this save's file";
  EXPECT_EQ(logTexts(), std::vector<std::string>{"DedADO: Can not save Bristol database (create "
                                                 "of " +
                                                 tempName() + " failed), QelMSD.dat kept"});
}

TEST_F(MsdDatabase, MissingFileLeavesTheTable) {
  fillPattern(state(), 4);
  const Bytes before = tableImage(state());
  EXPECT_EQ(loadMsdDatabase(state()), 0);
  EXPECT_EQ(tableImage(state()), before);
  EXPECT_EQ(logTexts(), std::vector<std::string>{"DedADO: Can not find QelMSD.dat file !"});
}

// Only a regular file is read: a FIFO in its place must not hang start-up, a directory must not
// read as an empty file.
TEST_F(MsdDatabase, WhatIsNotARegularFileIsNotRead) {
  fillPattern(state(), 4);
  const Bytes before = tableImage(state());
  const std::vector<std::string> refused{"DedADO: Can not find QelMSD.dat file !",
                                         "DedADO: QelMSD.dat is not a regular file, not read"};
#if !defined(_WIN32)  // Windows has no FIFO in its file system
  ASSERT_EQ(mkfifo("QelMSD.dat", 0600), 0);
  EXPECT_EQ(loadMsdDatabase(state()), 0);
  EXPECT_EQ(tableImage(state()), before);
  EXPECT_EQ(logTexts(), refused);
  std::filesystem::remove("QelMSD.dat");
#endif

  std::filesystem::create_directory("QelMSD.dat");
  test::resetStandins();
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

constexpr unsigned KILLED_EXIT_CODE = 137;  // as a shell reports a process killed by SIGKILL

// Ends the process as a kill does, at once, with no cleanup of any kind.
[[noreturn]] void killThisProcess() {
#if defined(_WIN32)
  TerminateProcess(GetCurrentProcess(), KILLED_EXIT_CODE);
#else
  std::raise(SIGKILL);
#endif
  std::abort();
}

// Kills the process at the Nth chunk, after the chunks before it have reached the file.
class KilledMidSave : public platform::FileSystem {
 public:
  explicit KilledMidSave(std::size_t atWrite) : atWrite_(atWrite) {}
  bool writeAll(platform::FileHandle file, std::span<const std::uint8_t> bytes) const override {
    if (++writes_ == atWrite_) killThisProcess();
    return FileSystem::writeAll(file, bytes);
  }

 private:
  std::size_t atWrite_;
  mutable std::size_t writes_ = 0;
};

TEST_F(MsdDatabase, ProcessKilledDuringTheSaveLeavesThePreviousFileWhole) {
#if defined(_WIN32)
  // A death test on Windows runs the test again in a new process, whose fixture works in a fresh
  // directory of its own: what the killed save left could not be looked at here.
  GTEST_SKIP() << "the killed child saves in a directory of its own on Windows";
#endif
  GTEST_FLAG_SET(death_test_style, "fast");
  fillPattern(state(), 7);
  saveMsdDatabase(state());
  const Bytes previous = readFile("QelMSD.dat");

  fillPattern(state(), 8);
#if defined(_WIN32)
  EXPECT_EXIT(saveMsdDatabase(state(), KilledMidSave(40)),
              ::testing::ExitedWithCode(KILLED_EXIT_CODE), "");
#else
  EXPECT_EXIT(saveMsdDatabase(state(), KilledMidSave(40)), ::testing::KilledBySignal(SIGKILL), "");
#endif
  EXPECT_EQ(readFile("QelMSD.dat"), previous);
  // What the killed save left behind is only ever its own temporary file (the README says how to
  // recognise such orphans); the load never reads it.
  const auto names = directoryNames();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[1].rfind("QelMSD.dat.", 0), 0u);
  EXPECT_EQ(std::filesystem::file_size(names[1]), 39 * 512 * GATE_RECORD_SIZE);
  resetTables(state());
  EXPECT_EQ(loadMsdDatabase(state()), 1);
  EXPECT_EQ(tableImage(state()), previous);

  fillPattern(state(), 9);
  saveMsdDatabase(state());
  EXPECT_EQ(readFile("QelMSD.dat"), tableImage(state()));
}

}  // namespace
}  // namespace dedado
