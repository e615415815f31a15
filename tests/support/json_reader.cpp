/*
 * A recursive-descent parser over a borrowed string: readJson builds one Reader, whose document()
 * parses a single element and then allows only whitespace up to the end. element() chooses object,
 * array, string, literal or number from the next character, and each of them advances the shared
 * offset at_. Failures go through fail(), which records a message with its offset in why and
 * returns nullopt so that callers unwind.
 */
#include "support/json_reader.h"

#include <cstdlib>

namespace dedado::test {

namespace {

class Reader {
 public:
  // text_ is held by reference, so the text must outlive the Reader, as it does inside readJson.
  explicit Reader(const std::string& text) : text_(text) {}

  std::optional<Json> document() {
    auto value = element();
    // The comma operator skips trailing whitespace before the end check; for "1 x" the number
    // parses, at_ stops at 'x' and the text is refused.
    if (value && (skipSpace(), at_ != text_.size())) return fail("text after the value");
    return value;
  }

  std::string why;

 private:
  // Returns nullopt_t so that functions returning optional<Json> and optional<std::string> can
  // both return it; only the first message is kept.
  std::nullopt_t fail(const std::string& what) {
    if (why.empty()) why = what + " at offset " + std::to_string(at_);
    return std::nullopt;
  }

  void skipSpace() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }

  // compare shortens the span to what remains, so a cut word such as "tru" at the end does not
  // match; what follows the word is not checked, so "truex" is refused by the caller instead.
  bool literal(const char* word) {
    const std::string w(word);
    if (text_.compare(at_, w.size(), w) != 0) return false;
    at_ += w.size();
    return true;
  }

  std::optional<Json> element() {
    skipSpace();
    if (at_ == text_.size()) return fail("a value missing");
    const char c = text_[at_];
    if (c == '{') return object();
    if (c == '[') return array();
    if (c == '"') {
      auto s = string();
      if (!s) return std::nullopt;
      return Json{*s};
    }
    if (literal("true")) return Json{true};
    if (literal("false")) return Json{false};
    if (literal("null")) return Json{nullptr};
    return number();
  }

  std::optional<Json> object() {
    ++at_;
    auto members = std::make_shared<JsonObject>();
    skipSpace();
    if (at_ < text_.size() && text_[at_] == '}') {
      ++at_;
      return Json{members};
    }
    while (true) {
      skipSpace();
      if (at_ >= text_.size() || text_[at_] != '"') return fail("a key missing");
      auto key = string();
      if (!key) return std::nullopt;
      skipSpace();
      if (at_ >= text_.size() || text_[at_++] != ':') return fail("':' missing");
      auto value = element();
      if (!value) return std::nullopt;
      // emplace reports false for a key already present, and the object is then refused:
      // {"a":1,"a":2} fails.
      if (!members->emplace(*key, *value).second) return fail("a key twice: " + *key);
      skipSpace();
      if (at_ < text_.size() && text_[at_] == ',') {
        ++at_;
        // After a comma another member is required, so trailing commas are refused: in {"a":1,}
        // the next character is '}' and "a key missing" is reported; array() does the same through
        // number().
        continue;
      }
      if (at_ < text_.size() && text_[at_] == '}') {
        ++at_;
        return Json{members};
      }
      return fail("',' or '}' missing");
    }
  }

  std::optional<Json> array() {
    ++at_;
    auto items = std::make_shared<JsonArray>();
    skipSpace();
    if (at_ < text_.size() && text_[at_] == ']') {
      ++at_;
      return Json{items};
    }
    while (true) {
      auto value = element();
      if (!value) return std::nullopt;
      items->push_back(*value);
      skipSpace();
      if (at_ < text_.size() && text_[at_] == ',') {
        ++at_;
        continue;
      }
      if (at_ < text_.size() && text_[at_] == ']') {
        ++at_;
        return Json{items};
      }
      return fail("',' or ']' missing");
    }
  }

  std::optional<Json> number() {
    const std::size_t start = at_;
    auto digits = [&] {
      const std::size_t from = at_;
      while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
      return at_ > from;
    };
    if (at_ < text_.size() && text_[at_] == '-') ++at_;
    // A leading zero stands alone: in "012" the number ends after the 0 and the caller then meets
    // '1'.
    if (at_ < text_.size() && text_[at_] == '0') {
      ++at_;
    } else if (!digits()) {
      return fail("not a value");
    }
    if (at_ < text_.size() && text_[at_] == '.') {
      ++at_;
      if (!digits()) return fail("no digits after '.'");
    }
    if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
      ++at_;
      if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
      if (!digits()) return fail("no digits in the exponent");
    }
    // strtod converts exactly the span the grammar accepted: "-1.5e2" gives -150.
    return Json{std::strtod(text_.substr(start, at_ - start).c_str(), nullptr)};
  }

  static void appendUtf8(std::string& out, unsigned long cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  // One UTF-8 sequence copied whole, or false when it is not valid.
  bool utf8(std::string& out) {
    const auto lead = static_cast<unsigned char>(text_[at_]);
    std::size_t length = 0;
    unsigned long cp = 0;
    // The lead byte fixes the length; 0x80 to 0xC1 (continuation bytes and overlong two-byte
    // leads) and 0xF5 upward are refused outright.
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      cp = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      cp = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      cp = lead & 0x07u;
    } else {
      return false;
    }
    if (at_ + length > text_.size()) return false;
    for (std::size_t i = 1; i < length; ++i) {
      const auto next = static_cast<unsigned char>(text_[at_ + i]);
      if ((next & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (next & 0x3Fu);
    }
    // Refuses overlong three- and four-byte forms, UTF-16 surrogates and code points past
    // 0x10FFFF: E0 80 80 decodes to 0, below 0x800.
    if ((length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000) ||
        (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
      return false;
    }
    out += text_.substr(at_, length);
    at_ += length;
    return true;
  }

  std::optional<std::string> string() {
    ++at_;
    std::string out;
    while (true) {
      if (at_ >= text_.size()) return fail("a string not ended");
      const auto c = static_cast<unsigned char>(text_[at_]);
      if (c == '"') {
        ++at_;
        return out;
      }
      if (c < 0x20) return fail("a raw control character in a string");
      // utf8() advances at_ itself, so this path continues without the ++at_ below.
      if (c >= 0x80) {
        if (!utf8(out)) return fail("no valid UTF-8 in a string");
        continue;
      }
      ++at_;
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (at_ >= text_.size()) return fail("an escape not ended");
      const char e = text_[at_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out += e;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          if (at_ + 4 > text_.size()) return fail("a \\u escape cut short");
          const std::string hex = text_.substr(at_, 4);
          // All four characters must be hex before strtoul runs, so it reads exactly them: "0041"
          // gives 0x41, appended as "A".
          if (hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
            return fail("a \\u escape without 4 hex digits");
          }
          at_ += 4;
          appendUtf8(out, std::strtoul(hex.c_str(), nullptr, 16));
          break;
        }
        default:
          return fail(std::string("an unknown escape \\") + e);
      }
    }
  }

  const std::string& text_;
  std::size_t at_ = 0;
};

}  // namespace

std::optional<Json> readJson(const std::string& text, std::string* why) {
  Reader reader(text);
  auto value = reader.document();
  if (why != nullptr) *why = reader.why;
  return value;
}

}  // namespace dedado::test
