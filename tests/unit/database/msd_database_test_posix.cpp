// The MSD database file where only POSIX systems can put it: a FIFO, links planted under the
// save's names, and a save killed part-way (a death test: on Windows the killed child would work
// in a fresh directory of its own, where what it left could not be looked at).

#include <sys/stat.h>

#include <csignal>

#include "msd_database_fixture.h"

namespace dedado::test {

const bool REPLACE_MAY_BE_REFUSED_DURING_ANOTHER = false;

namespace {

// A FIFO in the file's place must not hang start-up: it is refused as a directory is.
TEST_F(MsdDatabase, AFifoIsNotRead) {
  fillPattern(state(), 4);
  const Bytes before = tableImage(state());
  ASSERT_EQ(mkfifo("QelMSD.dat", 0600), 0);
  EXPECT_EQ(loadMsdDatabase(state()), 0);
  EXPECT_EQ(tableImage(state()), before);
  EXPECT_EQ(logTexts(),
            (std::vector<std::string>{"DedADO: Can not find QelMSD.dat file !",
                                      "DedADO: QelMSD.dat is not a regular file, not read"}));
}

// Symbolic links need a privilege on Windows (and Wine makes none).
// Whatever is planted under a temporary name (a link to another file, another instance's file
// left over), the save writes nothing through it and removes nothing of it.
TEST_F(MsdDatabase, ThePlantedAndTheForeignAreNeverWrittenOrRemoved) {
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

// Ends the process as a kill does, at once, with no cleanup of any kind.
[[noreturn]] void killThisProcess() {
  std::raise(SIGKILL);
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
  GTEST_FLAG_SET(death_test_style, "fast");
  fillPattern(state(), 7);
  saveMsdDatabase(state());
  const Bytes previous = readFile("QelMSD.dat");

  fillPattern(state(), 8);
  EXPECT_EXIT(saveMsdDatabase(state(), KilledMidSave(40)), ::testing::KilledBySignal(SIGKILL), "");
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
}  // namespace dedado::test
