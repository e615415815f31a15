#pragma once
// What the MSD database tests share, on every platform: a fixture with a fresh directory and an
// instance block, and the table as the file holds it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "database/msd_database.h"
#include "database/msd_records.h"
#include "state/tables.h"
#include "support/fresh_directory.h"
#include "support/instance_block.h"
#include "support/standins.h"

namespace dedado::test {

using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t FILE_SIZE = GATE_TABLE_SIZE * GATE_RECORD_SIZE;

inline Bytes readFile(const std::string& name) {
  std::ifstream file(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

inline void writeFile(const std::string& name, const Bytes& content) {
  std::ofstream(name, std::ios::binary)
      .write(reinterpret_cast<const char*>(content.data()),
             static_cast<std::streamsize>(content.size()));
}

// Every record of the table as the file holds it.
inline Bytes tableImage(const VpiState& state) {
  Bytes image(FILE_SIZE);
  for (std::size_t id = 0; id < GATE_TABLE_SIZE; ++id) {
    encodeGateRecord(state.gates[id],
                     std::span<std::uint8_t, GATE_RECORD_SIZE>(image.data() + id * 12, 12));
  }
  return image;
}

// A table in which every gate differs from its neighbours and from the reset values.
inline void fillPattern(VpiState& state, std::uint32_t seed) {
  for (std::uint32_t id = 0; id < GATE_TABLE_SIZE; ++id) {
    const std::uint32_t x = (id + 1) * 2654435761u + seed;
    state.gates[id] = {.value = x,
                       .rtuAddress = static_cast<std::uint16_t>(x >> 3),
                       .msd = static_cast<std::uint16_t>(x >> 7),
                       .dbVersion = static_cast<std::uint16_t>(x >> 11),
                       .status = static_cast<std::uint8_t>(x % 3),
                       .flags = static_cast<std::uint8_t>(x >> 13)};
  }
}

// The names in the current directory, sorted.
inline std::vector<std::string> directoryNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class MsdDatabase : public test::StandinTest {
 protected:
  VpiState& state() { return block_.state(); }
  std::string tempName() { return msdTempName(state()).text; }
  test::FreshDirectory directory_;
  test::InstanceBlock block_;
};

// Whether the system may refuse to replace "QelMSD.dat" while another save of the same process
// replaces it at that moment. Windows does: the save that loses says so and keeps the file, which
// the other save has just put in place whole. A POSIX rename replaces whatever else renames.
// Each platform's test file states it.
extern const bool REPLACE_MAY_BE_REFUSED_DURING_ANOTHER;

}  // namespace dedado::test
