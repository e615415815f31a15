// Text put into the report's page: markup characters escaped, any UTF-8 kept as it is, and bytes
// that are no UTF-8 replaced, so that no name or line can become markup or break the page.

#include <gtest/gtest.h>

#include "text/html_text.h"

namespace dedado::tools {
namespace {

TEST(HtmlText, MarkupIsEscapedUtf8KeptAndBrokenBytesReplaced) {
  struct Case {
    std::string text;
    std::string written;
  };
  const Case cases[] = {
      {"COMP_SUCT_PRESS", "COMP_SUCT_PRESS"},
      {"<script>alert(\"x\")</script>", "&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;"},
      {"a & b's", "a &amp; b&#39;s"},
      {"&lt;", "&amp;lt;"},  // already escaped text is text, escaped again
      {"F\xC3\xBCllstand \xC2\xB0"
       "C \xE6\xB6\xB2\xE4\xBD\x8D \xF0\x9F\x9B\xA2",
       "F\xC3\xBCllstand \xC2\xB0"
       "C \xE6\xB6\xB2\xE4\xBD\x8D \xF0\x9F\x9B\xA2"},
      {"line\tone\r\n", "line\tone\r\n"},
      // A stray continuation byte, a sequence cut at the end, an overlong "<", a surrogate, a
      // code beyond U+10FFFF, a NUL and an escape: each one replacement character.
      {"a\x80z", "a\xEF\xBF\xBDz"},
      {"cut \xE6\xB6", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xC0\xBC"
       "b",
       "\xEF\xBF\xBD\xEF\xBF\xBD"
       "b"},
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {std::string("nul\0esc\x1B", 8),
       "nul\xEF\xBF\xBD"
       "esc\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(html(c.text), c.written) << c.text;
  }
}

}  // namespace
}  // namespace dedado::tools
