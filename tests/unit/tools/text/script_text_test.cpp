// The text the dedado command writes for scripts: JSON strings and values that any JSON reader
// takes back as they were meant, and CSV fields quoted as RFC 4180 has them.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "support/json_reader.h"
#include "text/cp437.h"
#include "text/csv_text.h"
#include "text/json_text.h"

namespace dedado::tools {
namespace {

// Each case holds the bytes written, the text expected between the quotes, and what a JSON reader
// gives back; that last differs from the input only where the input is not UTF-8.
TEST(JsonText, StringsAreEscapedAndAlwaysValidUtf8) {
  struct Case {
    std::string text;
    std::string written;  // between the quotes
    std::string readBack;
  };
  // The NUL case has an explicit length of 12 so the bytes after the NUL count. Its literal is
  // split after \x07 so that "del" is not read as more hex digits of that escape.
  const Case cases[] = {
      {"plain", "plain", "plain"},
      {"say \"hi\"", "say \\\"hi\\\"", "say \"hi\""},
      {"C:\\dedado", "C:\\\\dedado", "C:\\dedado"},
      {"a\nb\r\tc", "a\\nb\\r\\tc", "a\nb\r\tc"},
      {std::string("nul\0bel\x07"
                   "del\x7F",
                   12),
       "nul\\u0000bel\\u0007del\\u007f",
       std::string("nul\0bel\x07"
                   "del\x7F",
                   12)},
      {"\xC3\xA9t\xC3\xA9 \xE2\x94\x80", "\xC3\xA9t\xC3\xA9 \xE2\x94\x80",
       "\xC3\xA9t\xC3\xA9 \xE2\x94\x80"},  // valid UTF-8 kept: "été ─"
      // Bytes of the driver's code page 437: 0x82 is é, 0xC4 a box line; a sequence cut short
      // or overlong is no UTF-8 either.
      {"caf\x82", "caf\xC3\xA9", "caf\xC3\xA9"},
      {"\xC4\xC4", "\xE2\x94\x80\xE2\x94\x80", "\xE2\x94\x80\xE2\x94\x80"},
      {"\xE2\x94", "\xCE\x93\xC3\xB6", "\xCE\x93\xC3\xB6"},
      {"\xC0\xAF", "\xE2\x94\x94\xC2\xBB", "\xE2\x94\x94\xC2\xBB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    const std::string json = jsonString(c.text);
    EXPECT_EQ(json, "\"" + c.written + "\"");
    std::string why;
    const auto read = test::readJson(json, &why);
    // ASSERT ends the test if the written text does not parse, so read is never dereferenced
    // empty.
    ASSERT_TRUE(read) << why;
    EXPECT_EQ(read->string(), c.readBack);
  }
}

TEST(JsonText, TheWriterPlacesEveryCommaAndRefusesMisuse) {
  JsonWriter json;
  json.beginObject()
      .member("type", "summary")
      .member("code", 1)
      .member("held", false)
      .member("none", std::optional<double>{})
      .member("value", 0.15)
      .member("huge", 1e300)
      .member("not a number", std::nan(""))
      .member("infinite", std::numeric_limits<double>::infinity())
      .key("list")
      .beginArray()
      .value(1)
      .beginObject()
      .endObject()
      .beginArray()
      .endArray()
      .value("x")
      .endArray()
      .endObject();
  // NaN and infinity have no JSON number, so, like the empty optional, they are written as null.
  EXPECT_EQ(json.text(),
            R"({"type":"summary","code":1,"held":false,"none":null,"value":0.15,"huge":1e+300,)"
            R"("not a number":null,"infinite":null,"list":[1,{},[],"x"]})");
  std::string why;
  const auto read = test::readJson(json.text(), &why);
  ASSERT_TRUE(read) << why;
  EXPECT_EQ((*read)["value"].number(), 0.15) << "the shortest text that reads back the same";
  EXPECT_EQ((*read)["list"].array().size(), 4u);

  // Each misuse throws at the call that breaks the nesting: a value in an object without a key, a
  // key in an array, a mismatched close, a key left without its value, a second top-level value,
  // or asking for the text while a container is still open.
  EXPECT_THROW(JsonWriter().beginObject().value(1), std::logic_error) << "a member without key";
  EXPECT_THROW(JsonWriter().beginArray().key("k"), std::logic_error);
  EXPECT_THROW(JsonWriter().beginArray().endObject(), std::logic_error);
  EXPECT_THROW(JsonWriter().beginObject().key("k").endObject(), std::logic_error);
  EXPECT_THROW(JsonWriter().value(1).value(2), std::logic_error);
  EXPECT_THROW((void)JsonWriter().beginObject().text(), std::logic_error) << "left open";
}

TEST(CsvText, FieldsAreQuotedAsRfc4180Has) {
  struct Case {
    std::string text;
    std::string field;
  };
  // In these cases a comma, quote, line feed, carriage return or leading space makes a field
  // quoted, with inner quotes doubled; plain words, numbers and the empty field stay bare.
  const Case cases[] = {
      {"FLOW", "FLOW"},
      {"", ""},
      {"12.6", "12.6"},
      {"FLOW, WELL 1", "\"FLOW, WELL 1\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\r", "\"cr\r\""},
      {" padded", "\" padded\""},
      {"caf\x82", "caf\xC3\xA9"},  // code page 437 made UTF-8, as in JSON
  };
  for (const auto& c : cases) EXPECT_EQ(csvField(c.text), c.field) << c.text;
  // Fields are joined with commas, each quoted as csvField would quote it, and the record ends
  // with a bare line feed.
  EXPECT_EQ(csvRecord({"1", "A,B", "", "\"q\""}), "1,\"A,B\",,\"\"\"q\"\"\"\n");
}

}  // namespace
}  // namespace dedado::tools
