// The configuration file where only POSIX systems can put it: a FIFO must not hang start-up, and
// a link to a device that never ends must not either. Each is logged and the defaults hold.

#include <sys/stat.h>

#include <filesystem>

#include "config_file_fixture.h"
#include "lifecycle/config_file.h"

namespace dedado::test {
namespace {

TEST_F(ConfigFile, AFifoOrALinkToADeviceIsRefusedWithALine) {
  const std::vector<std::string> refused{"DedADO: File DedADO.int not found !",
                                         "DedADO: DedADO.int is not a regular file, not read"};
  ASSERT_EQ(mkfifo("dedADO.int", 0600), 0);
  EXPECT_EQ(readConfigFile(block_.state()), 0);
  EXPECT_EQ(logTexts(), refused);

  std::filesystem::remove("dedADO.int");
  std::filesystem::create_symlink("/dev/zero", "dedADO.int");
  resetStandins();
  EXPECT_EQ(readConfigFile(block_.state()), 0);
  EXPECT_EQ(logTexts(), refused);
  EXPECT_EQ(block_->rbeRate, 3000);
  EXPECT_EQ(block_->alarmsOn | block_->rbeOn, 0);
}

}  // namespace
}  // namespace dedado::test
