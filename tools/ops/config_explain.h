#pragma once
// `dedado config explain`: reads "dedADO.int" as the driver reads it (its first 4096 bytes, with
// the driver's own line splitter and line examiner) and says, line by line, what the driver
// concludes, flagging each line that does not do what it seems to say.

#include <ostream>
#include <span>
#include <string>

namespace dedado::tools {

// The explanation of the file `name` of `fileSize` bytes whose first bytes are `bytes` (at least
// the first 4097, or all of it). Returns the number of traps flagged.
std::size_t explainConfig(const std::string& name, std::span<const std::uint8_t> bytes,
                          std::uintmax_t fileSize, std::ostream& out);

// The tool: 0 when the file was explained, 2 when it cannot be read.
int configExplain(const std::string& path, std::ostream& out, std::ostream& errors);

}  // namespace dedado::tools
