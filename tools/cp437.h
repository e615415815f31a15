#pragma once

#include <string>
#include <string_view>

namespace dedado::tools {

// Code page 437 text as UTF-8, so that box-drawing banners draw correctly in a terminal.
std::string cp437ToUtf8(std::string_view text);

}  // namespace dedado::tools
