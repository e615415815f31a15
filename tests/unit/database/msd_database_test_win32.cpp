// The MSD database file where only Windows refuses: a replace while another handle holds the
// file.

#include <optional>

#include "msd_database_fixture.h"
#include "outside/windows_api.h"

namespace dedado::test {

const bool REPLACE_MAY_BE_REFUSED_DURING_ANOTHER = true;

namespace {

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

}  // namespace
}  // namespace dedado::test
