// Loading the MSD database file, whatever its length and content.

#include <cstdint>
#include <cstdio>

#include "lifecycle/msd_database.h"
#include "state/tables.h"
#include "support/fresh_directory.h"
#include "support/instance_block.h"
#include "support/standins.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dedado;
  static test::FreshDirectory* directory = [] {
    test::resetStandins();
    return new test::FreshDirectory();
  }();
  static test::InstanceBlock* block = new test::InstanceBlock();
  (void)directory;

  if (std::FILE* file = std::fopen(MSD_DATABASE_FILE, "wb")) {
    if (size != 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  resetTables(block->state());
  if (loadMsdDatabase(block->state()) != 1) __builtin_trap();  // the file is there
  standin::host::clearLog();
  return 0;
}
