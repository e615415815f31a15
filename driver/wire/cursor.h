#pragma once
// Little-endian reader and writer over byte spans. Every access is checked against the end of
// the span: a read or write that would cross it fails, leaves the cursor where it was, and sets
// the sticky `ok()` flag to false, so a decoder can read a whole record and test once.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace dedado::wire {

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  [[nodiscard]] bool ok() const { return ok_; }
  [[nodiscard]] std::size_t position() const { return pos_; }
  [[nodiscard]] std::size_t remaining() const { return bytes_.size() - pos_; }
  [[nodiscard]] bool atEnd() const { return pos_ == bytes_.size(); }

  bool has(std::size_t count) const { return ok_ && count <= remaining(); }

  bool skip(std::size_t count) {
    if (!take(count)) return false;
    pos_ += count;
    return true;
  }

  std::uint8_t u8() {
    if (!take(1)) return 0;
    return bytes_[pos_++];
  }

  std::uint16_t u16() {
    if (!take(2)) return 0;
    auto value = static_cast<std::uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
    pos_ += 2;
    return value;
  }

  std::uint32_t u32() {
    if (!take(4)) return 0;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value |= std::uint32_t{bytes_[pos_ + i]} << (8 * i);
    pos_ += 4;
    return value;
  }

  std::int16_t i16() { return static_cast<std::int16_t>(u16()); }

  // A NUL-terminated text that must end inside the span. On success the cursor moves past the
  // NUL and the text (without it) is returned; without a NUL before the end, nothing moves.
  std::string_view cstring() {
    if (!ok_) return {};
    const auto* begin = bytes_.data() + pos_;
    const auto* nul = static_cast<const std::uint8_t*>(std::memchr(begin, 0, remaining()));
    if (nul == nullptr) {
      ok_ = false;
      return {};
    }
    const auto length = static_cast<std::size_t>(nul - begin);
    pos_ += length + 1;
    return {reinterpret_cast<const char*>(begin), length};
  }

  std::span<const std::uint8_t> bytes(std::size_t count) {
    if (!take(count)) return {};
    auto view = bytes_.subspan(pos_, count);
    pos_ += count;
    return view;
  }

 private:
  bool take(std::size_t count) {
    if (!has(count)) {
      ok_ = false;
      return false;
    }
    return true;
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

class Writer {
 public:
  explicit Writer(std::span<std::uint8_t> bytes) : bytes_(bytes) {}

  [[nodiscard]] bool ok() const { return ok_; }
  [[nodiscard]] std::size_t size() const { return pos_; }
  [[nodiscard]] std::size_t remaining() const { return bytes_.size() - pos_; }
  [[nodiscard]] std::span<const std::uint8_t> written() const { return bytes_.first(pos_); }

  Writer& u8(std::uint8_t value) {
    if (take(1)) bytes_[pos_++] = value;
    return *this;
  }

  Writer& u16(std::uint16_t value) {
    if (take(2)) {
      bytes_[pos_++] = static_cast<std::uint8_t>(value & 0xFF);
      bytes_[pos_++] = static_cast<std::uint8_t>(value >> 8);
    }
    return *this;
  }

  Writer& u32(std::uint32_t value) {
    if (take(4)) {
      for (int i = 0; i < 4; ++i) bytes_[pos_++] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    return *this;
  }

  Writer& bytes(std::span<const std::uint8_t> data) {
    if (take(data.size()) && !data.empty()) {
      std::memcpy(bytes_.data() + pos_, data.data(), data.size());
      pos_ += data.size();
    }
    return *this;
  }

  // Overwrites a byte already written (a count known only once the items are in).
  Writer& patchU8(std::size_t offset, std::uint8_t value) {
    if (offset < pos_) {
      bytes_[offset] = value;
    } else {
      ok_ = false;
    }
    return *this;
  }

  // The text and one NUL, written whole or not at all.
  Writer& cstring(std::string_view text) {
    if (take(text.size() + 1)) {
      if (!text.empty()) std::memcpy(bytes_.data() + pos_, text.data(), text.size());
      pos_ += text.size();
      bytes_[pos_++] = 0;
    }
    return *this;
  }

 private:
  bool take(std::size_t count) {
    if (!ok_ || count > remaining()) {
      ok_ = false;
      return false;
    }
    return true;
  }

  std::span<std::uint8_t> bytes_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

// Loads and stores at a fixed offset of a fixed-size record, for the host's and OpenBSI's small
// records whose size the caller already guarantees.
inline std::uint16_t loadU16(const std::uint8_t* at) {
  return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}
inline std::uint32_t loadU32(const std::uint8_t* at) {
  return std::uint32_t{at[0]} | (std::uint32_t{at[1]} << 8) | (std::uint32_t{at[2]} << 16) |
         (std::uint32_t{at[3]} << 24);
}
inline void storeU16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value & 0xFF);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}
inline void storeU32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace dedado::wire
