#include "host/unique_directory.h"

#include <random>

namespace dedado::tools {

std::filesystem::path makeUniqueDirectory(const std::filesystem::path& parent,
                                          const std::string& prefix, std::error_code& error) {
  static constexpr char LETTERS[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  std::mt19937 random(seed());
  std::uniform_int_distribution<std::size_t> letter(0, sizeof LETTERS - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix;
    for (int i = 0; i < 6; ++i) name += LETTERS[letter(random)];  // as mkdtemp's XXXXXX
    auto path = parent / name;
    // create_directory is false without an error when the name exists: then try another.
    if (std::filesystem::create_directory(path, error)) return path;
    if (error) return {};
  }
  error = std::make_error_code(std::errc::file_exists);
  return {};
}

}  // namespace dedado::tools
