#pragma once

#include <string>
#include <string_view>

namespace dedado::tools {

// Code page 437 text as UTF-8, so that box-drawing banners draw correctly in a terminal.
std::string cp437ToUtf8(std::string_view text);

// Text of mixed origin as valid UTF-8: what is valid UTF-8 already is kept, and every byte that is
// not part of a valid sequence is taken as code page 437, the driver's own character set.
std::string asUtf8(std::string_view text);

}  // namespace dedado::tools
