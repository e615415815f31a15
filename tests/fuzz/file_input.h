#pragma once
// For harnesses whose decoder reads a file of the host's directory: each input becomes that file,
// in a fresh directory of the harness's own, made once.

#include <cstdint>
#include <cstdio>

#include "support/fresh_directory.h"
#include "support/standins.h"

namespace dedado::test {

inline void writeInputFile(const char* name, const std::uint8_t* data, std::size_t size) {
  static FreshDirectory* directory = [] {
    resetStandins();
    return new FreshDirectory();
  }();
  (void)directory;
  if (std::FILE* file = std::fopen(name, "wb")) {
    if (size != 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
}

}  // namespace dedado::test
