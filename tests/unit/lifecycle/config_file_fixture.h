#pragma once
// What the configuration file's tests share on every platform: a fresh directory and an instance
// block holding the defaults start-up sets before it reads the file.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "support/fresh_directory.h"
#include "support/instance_block.h"
#include "support/standins.h"

namespace dedado::test {

inline void writeFile(const std::string& name, const std::string& content) {
  std::ofstream(name, std::ios::binary) << content;
}

struct ConfigCase {
  const char* name;
  std::string content;
  std::uint8_t alarmsOn;
  std::uint8_t rbeOn;
  std::uint16_t rbeRate;
  std::vector<std::string> lines;
};

// Test names show the case's name, not its bytes.
inline void PrintTo(const ConfigCase& c, std::ostream* os) {
  *os << c.name;
}

class ConfigFile : public test::StandinTest, public ::testing::WithParamInterface<ConfigCase> {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    // The defaults start-up sets before reading the file.
    block_->alarmsOn = 0;
    block_->rbeOn = 0;
    block_->rbeRate = 3000;
  }
  test::FreshDirectory directory_;
  test::InstanceBlock block_;
};

}  // namespace dedado::test
