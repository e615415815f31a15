// Loading the MSD database file, whatever its length and content.

#include <cstdint>

#include "file_input.h"
#include "lifecycle/msd_database.h"
#include "state/tables.h"
#include "support/instance_block.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dedado;
  static auto* block = new test::InstanceBlock();
  test::writeInputFile(MSD_DATABASE_FILE, data, size);
  resetTables(block->state());
  if (loadMsdDatabase(block->state()) != 1) __builtin_trap();  // the file is there
  standin::host::clearLog();
  return 0;
}
