/*
 * Creates a unique directory under the system temp path and enters it; destruction returns to the
 * saved directory, then removes the new one.
 */
#include "support/fresh_directory.h"

#include <stdexcept>

#include "host/unique_directory.h"

namespace dedado::test {

FreshDirectory::FreshDirectory() : previous_(std::filesystem::current_path()) {
  std::error_code error;
  path_ = tools::makeUniqueDirectory(std::filesystem::temp_directory_path(), "dedado-test-", error);
  if (error) throw std::runtime_error("no fresh directory: " + error.message());
  std::filesystem::current_path(path_);
}

FreshDirectory::~FreshDirectory() {
  std::error_code ignored;
  // Leave the directory before removing it.
  std::filesystem::current_path(previous_, ignored);
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace dedado::test
