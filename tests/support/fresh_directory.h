#pragma once
// Runs the test in a new, empty current directory (the driver reads and writes its files there)
// and goes back and removes it at the end.

#include <filesystem>

namespace dedado::test {

class FreshDirectory {
 public:
  FreshDirectory();
  ~FreshDirectory();
  FreshDirectory(const FreshDirectory&) = delete;
  FreshDirectory& operator=(const FreshDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

}  // namespace dedado::test
