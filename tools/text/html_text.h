#pragma once
// Text put into an HTML page: every name, address and line of a run passes through here, so that
// a gate called "<script>" reads as those characters and never as markup.

#include <string>
#include <string_view>

namespace dedado::tools {

// `text` as HTML character data or a quoted attribute value: & < > " ' escaped, and bytes that
// are not UTF-8 replaced by U+FFFD, so that the page stays one well-formed document.
std::string html(std::string_view text);

}  // namespace dedado::tools
