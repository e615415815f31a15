#pragma once
// A new directory that this call alone made (mkdtemp's promise), on every platform.

#include <filesystem>
#include <string>
#include <system_error>

namespace dedado::tools {

// Makes `parent`/`prefix`<6 random letters or digits> and returns its path; an empty path, with
// `error` set, when none could be made.
std::filesystem::path makeUniqueDirectory(const std::filesystem::path& parent,
                                          const std::string& prefix, std::error_code& error);

}  // namespace dedado::tools
