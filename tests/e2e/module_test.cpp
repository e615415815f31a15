// The built module, loaded the way a host loads it. Its exports are read from its own tables:
// the ELF ones in module_test_posix.cpp, the Windows DLL's PE tables in tests/pe.

#include <gtest/gtest.h>

#include "host/module_loader.h"
#include "support/instance_block.h"
#include "support/standins.h"

namespace dedado {
namespace {

class LoadedModule : public test::StandinTest {
 protected:
  tools::Module module_{DEDADO_MODULE_PATH};
};

TEST_F(LoadedModule, AnswersInfoLikeTheHostExpects) {
  ASSERT_TRUE(module_.loaded()) << module_.error();
  DriverInfo info{};
  VpiRequest request{nullptr, VPI_INFO, 0, 0, &info};
  EXPECT_EQ(module_.call(request), VPI_DONE);
  EXPECT_EQ(info.stateSize, 395600);
  EXPECT_STREQ(info.title, "Bristol Babcock, DPC 3330/5");
}

// glibc exports an err(3) that prints and exits the process. The module's log lines must reach
// the host runtime's err: if they bound to glibc's, this test's process would end here.
TEST_F(LoadedModule, LogLinesReachTheHostsLog) {
  ASSERT_TRUE(module_.loaded()) << module_.error();
  bsi()->setUnregisterResult(-1);
  test::InstanceBlock block;
  VpiRequest request{block.raw(), VPI_STOP, 0, 0, nullptr};

  EXPECT_EQ(module_.call(request), VPI_DONE);
  ASSERT_EQ(standin::host::log().size(), 1u);
  EXPECT_EQ(standin::host::log()[0].level, 32);
  EXPECT_EQ(standin::host::log()[0].text, "DedADO: UNRegisterMex failed");
}

}  // namespace
}  // namespace dedado
