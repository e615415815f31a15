// The module unloaded by its host while its receive thread is still on its way out. A host may
// let the module go as soon as the thread has given back the instance's running mark, and the
// thread still runs the module's code after that. Here the thread is held after its mark, in the
// host's log call for its last line, until the host has unloaded the module; then it goes on.
// The module must stay mapped until the thread has ended; on Windows, where the thread's own
// reference is the module's last by then, the module goes with the thread.

#include <gtest/gtest.h>

#include <atomic>

#include "host/host_model.h"
#include "host/module_loader.h"
#include "support/fresh_directory.h"
#include "support/instance_block.h"
#include "support/standins.h"

#include "unloaded_module_check.h"

namespace dedado {
namespace {

constexpr int CYCLES = 1000;
constexpr char LAST_LINE[] = "DedADO: ShutDown Receive thread";

class UnloadedModule : public test::StandinTest {
 protected:
  void TearDown() override {
    unloaded_ = true;  // a thread still held (after a failure) goes on
    standin::host::setLogListener(nullptr);
    StandinTest::TearDown();
  }

  // Load, start, stop and unload, with the receive thread held after its mark until the module
  // is unloaded; returns once the thread has ended.
  void cycle() {
    unloaded_ = false;
    standin::host::setLogListener([this](const standin::host::LogLine& line) {
      if (line.text == LAST_LINE) {
        EXPECT_TRUE(standin::clock::waitFor([this] { return unloaded_.load(); }));
      }
    });
    {
      tools::Module module(DEDADO_MODULE_PATH);
      ASSERT_TRUE(module.loaded()) << module.error();
      test::InstanceBlock block;
      tools::HostModel host = tools::HostModel::of(module, block.raw());
      ASSERT_EQ(host.start(), VPI_DONE);
      standin::host::requestStop();
      EXPECT_EQ(host.stop(), VPI_DONE);
      ASSERT_TRUE(standin::clock::waitFor(
          [&block] { return block->receiveRunning.load(std::memory_order_acquire) == 0; }));
    }
    unloaded_ = true;
    // The thread, no longer held, returns through the module's code and ends.
    ASSERT_TRUE(standin::clock::waitFor([] { return standin::clock::enrolledThreads() == 1; }));
    EXPECT_EQ(standin::host::countLogged(LAST_LINE), 1u);
    test::expectModuleGoneWithItsThread(DEDADO_MODULE_PATH);
  }

  test::FreshDirectory directory_;
  std::atomic<bool> unloaded_{false};
};

TEST_F(UnloadedModule, StaysMappedUntilItsReceiveThreadHasEndedAThousandTimesOver) {
  for (int i = 0; i < CYCLES; ++i) {
    SCOPED_TRACE(i);
    test::resetStandins();
    standin::clock::enrolThisThread();
    cycle();
    if (HasFatalFailure() || HasNonfatalFailure()) return;
  }
}

}  // namespace
}  // namespace dedado
