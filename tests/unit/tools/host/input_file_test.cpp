// What the command reads: only a regular file, opened without blocking, never past its cap. A FIFO
// with no writer, a device that never ends, a directory and a file over the cap are each refused
// at once with the file named, where reading them blocked, grew without end or read a directory.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "host/input_file.h"
#include "support/fresh_directory.h"

namespace dedado::tools {
namespace {

TEST(InputFile, OnlyARegularFileWithinTheCapIsRead) {
  test::FreshDirectory directory;
  std::ofstream("plant.toml", std::ios::binary) << "[network]\n";
  ASSERT_EQ(::mkfifo("fifo", 0600), 0);
  std::filesystem::create_directory("folder");
  {
    // A sparse file one byte over the cap: its size is what counts, none of it is read.
    std::ofstream("large.toml", std::ios::binary).close();
    std::filesystem::resize_file("large.toml", INPUT_FILE_CAP + 1);
  }

  std::string error;
  const auto text = readInputText("plant.toml", error);
  ASSERT_TRUE(text.has_value()) << error;
  EXPECT_EQ(*text, "[network]\n");

  struct Case {
    const char* path;
    const char* says;
  };
  const Case refused[] = {
      {"fifo", "fifo: a FIFO or a device, not a regular file"},
      {"/dev/zero", "/dev/zero: a FIFO or a device, not a regular file"},
      {"folder", "folder: a directory, not a regular file"},
      {"missing.toml", "missing.toml: no such file"},
      {"large.toml", "large.toml: 67108865 bytes, more than the 67108864 bytes (64 MiB)"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.path);
    error.clear();
    EXPECT_FALSE(readInputText(c.path, error).has_value());
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
  // The start of a file is read the same way: a device is refused, not read from.
  error.clear();
  EXPECT_FALSE(readInputStart("/dev/zero", 16, error).has_value());
  const auto start = readInputStart("plant.toml", 4, error);
  ASSERT_TRUE(start.has_value()) << error;
  EXPECT_EQ(start->bytes.size(), 4u);
  EXPECT_EQ(start->size, 10u);
}

}  // namespace
}  // namespace dedado::tools
