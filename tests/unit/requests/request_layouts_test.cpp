// The data of every request, byte for byte, and the room each buffer has. (The cross-check against
// captured traffic of a real master: request_layouts_capture_test.cpp.)

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "requests/request_layouts.h"
#include "support/bytes.h"

namespace dedado {
namespace {

using test::ascii;
using test::Bytes;
using test::concat;
using test::hex;

// 25.5 as the value cell holds it.
constexpr std::array<std::uint8_t, ANALOG_VALUE_SIZE> ANALOG_25_5 = {0x00, 0x00, 0xCC, 0x41};
constexpr std::array<std::uint8_t, ANALOG_VALUE_SIZE> NO_VALUE = {0xDE, 0xAD, 0xBE, 0xEF};

// A builder run on a buffer of `room` bytes followed by guard bytes that must stay untouched.
struct Built {
  bool ok;
  Bytes bytes;       // what the writer holds as written
  bool guardIntact;  // nothing written past the room
};
constexpr std::size_t GUARD = 16;
constexpr std::uint8_t GUARD_BYTE = 0xEE;

Built build(std::size_t room, const std::function<bool(wire::Writer&)>& builder) {
  std::vector<std::uint8_t> storage(room + GUARD, GUARD_BYTE);
  wire::Writer out{std::span<std::uint8_t>(storage).first(room)};
  const bool ok = builder(out);
  bool intact = true;
  for (std::size_t i = room; i < storage.size(); ++i) intact = intact && storage[i] == GUARD_BYTE;
  const auto written = out.written();
  return {ok, Bytes(written.begin(), written.end()), intact};
}

TEST(RequestLayouts, EveryRequestByteForByte) {
  const std::array<std::uint16_t, 3> threeMsds = {0x0011, 0x0022, 0x0033};
  const std::array<std::uint16_t, 1> oneMsd = {0x002A};
  struct Case {
    const char* what;
    std::size_t room;
    std::function<bool(wire::Writer&)> builder;
    Bytes expected;
  };
  const Case cases[] = {
      {"logical on by MSD", SINGLE_BY_MSD_BUFFER,
       [](wire::Writer& w) { return buildWriteByMsd(w, 2, 0x2A, WR_LOGICAL_ON, NO_VALUE); },
       hex("80 02 00 FF 01 2A 00 09")},
      {"analog 25.5 by MSD", SINGLE_BY_MSD_BUFFER,
       [](wire::Writer& w) { return buildWriteByMsd(w, 0x1234, 0x0456, WR_ANALOG, ANALOG_25_5); },
       hex("80 34 12 FF 01 56 04 0B 00 00 CC 41")},
      {"Q bit clear by MSD", SINGLE_BY_MSD_BUFFER,
       [](wire::Writer& w) { return buildWriteByMsd(w, 2, 0x2A, WR_Q_CLEAR, NO_VALUE); },
       hex("80 02 00 FF 01 2A 00 08")},
      {"analog 25.5 by name", SINGLE_BY_NAME_BUFFER,
       [](wire::Writer& w) { return buildWriteByName(w, "AI.VAL.X", WR_ANALOG, ANALOG_25_5); },
       concat({hex("84 FF 01"), ascii("AI.VAL.X"), hex("00 0B 00 00 CC 41")})},
      {"logical off by name", SINGLE_BY_NAME_BUFFER,
       [](wire::Writer& w) { return buildWriteByName(w, "di.pump.run", WR_LOGICAL_OFF, NO_VALUE); },
       concat({hex("84 FF 01"), ascii("di.pump.run"), hex("00 0A")})},
      {"M bit set by name", SINGLE_BY_NAME_BUFFER,
       [](wire::Writer& w) { return buildWriteByName(w, "A.B.C", WR_M_SET, NO_VALUE); },
       concat({hex("84 FF 01"), ascii("A.B.C"), hex("00 05")})},
      {"single read by MSD", SINGLE_BY_MSD_BUFFER,
       [&](wire::Writer& w) { return buildReadByMsd(w, 2, oneMsd); },
       hex("00 01 C0 02 00 FF 01 2A 00")},
      {"single read by name", SINGLE_BY_NAME_BUFFER,
       [](wire::Writer& w) { return buildReadByName(w, "ai.value.x"); },
       concat({hex("04 03 D0 01 FF 01"), ascii("ai.value.x"), hex("00")})},
      {"block read of 3", BLOCK_READ_BUFFER,
       [&](wire::Writer& w) { return buildReadByMsd(w, 0x1234, threeMsds); },
       hex("00 01 C0 34 12 FF 03 11 00 22 00 33 00")},
      {"poll packet built name by name", POLL_PACKET_BUFFER,
       [](wire::Writer& w) {
         return beginReadByName(w) && appendName(w, "A.B.C") && appendName(w, "DI.PUMP.RUN") &&
                appendName(w, "X.Y.Z") && finishReadByName(w, 3);
       },
       concat({hex("04 03 D0 01 FF 03"), ascii("A.B.C"), hex("00"), ascii("DI.PUMP.RUN"), hex("00"),
               ascii("X.Y.Z"), hex("00")})},
      {"RBE acknowledgement of report 5", RBE_ACK_SIZE,
       [](wire::Writer& w) { return buildRbeAck(w, 5); }, hex("08 01 05")},
      {"RBE init request, 300 s, full", RBE_INIT_SIZE,
       [](wire::Writer& w) { return buildRbeInit(w, 3000, 2); }, hex("03 01 B8 0B 01 02 00 00 03")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Built built = build(c.room, c.builder);
    EXPECT_TRUE(built.ok);
    EXPECT_EQ(built.bytes, c.expected);
    EXPECT_TRUE(built.guardIntact);
  }
}

// The longest signal name an accepted address can carry (28 characters, less the ':' and at
// least nothing before it) fits every single-gate request; one more character than the room is
// refused whole, and nothing lands past the buffer.
TEST(RequestLayouts, BuffersHoldTheLargestRequestAndRefuseMore) {
  const std::string longestName(ADDRESS_TEXT_MAX - 1, 'N');
  const std::string tooLong(SINGLE_BY_NAME_BUFFER - 8, 'N');  // 9 bytes of frame: one too many
  std::vector<std::uint16_t> msds(BLOCK_MAX_GATES, 0x0101);
  std::vector<std::uint16_t> tooMany(BLOCK_MAX_GATES + 1, 0x0101);
  std::vector<std::uint16_t> countOverflow(256, 0x0101);
  struct Case {
    const char* what;
    std::size_t room;
    std::function<bool(wire::Writer&)> builder;
    bool fits;
    std::size_t size;  // bytes written when it fits
  };
  const Case cases[] = {
      {"analog write by name, longest name", SINGLE_BY_NAME_BUFFER,
       [&](wire::Writer& w) { return buildWriteByName(w, longestName, WR_ANALOG, ANALOG_25_5); },
       true, longestName.size() + 9},
      {"read by name, longest name", SINGLE_BY_NAME_BUFFER,
       [&](wire::Writer& w) { return buildReadByName(w, longestName); }, true,
       longestName.size() + 7},
      {"analog write by name, name too long", SINGLE_BY_NAME_BUFFER,
       [&](wire::Writer& w) { return buildWriteByName(w, tooLong, WR_ANALOG, ANALOG_25_5); }, false,
       0},
      {"analog write by MSD", SINGLE_BY_MSD_BUFFER,
       [](wire::Writer& w) { return buildWriteByMsd(w, 1, 1, WR_ANALOG, ANALOG_25_5); }, true, 12},
      {"analog write by MSD, one byte short", SINGLE_BY_MSD_BUFFER - 1,
       [](wire::Writer& w) { return buildWriteByMsd(w, 1, 1, WR_ANALOG, ANALOG_25_5); }, false, 0},
      {"block of 35", BLOCK_READ_BUFFER,
       [&](wire::Writer& w) { return buildReadByMsd(w, 1, msds); }, true, 77},
      {"block of 36", BLOCK_READ_BUFFER,
       [&](wire::Writer& w) { return buildReadByMsd(w, 1, tooMany); }, false, 0},
      {"256 MSDs overflow the count byte", 1024,
       [&](wire::Writer& w) { return buildReadByMsd(w, 1, countOverflow); }, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Built built = build(c.room, c.builder);
    EXPECT_EQ(built.ok, c.fits);
    if (c.fits) {
      EXPECT_EQ(built.bytes.size(), c.size);
    }
    EXPECT_TRUE(built.guardIntact);
  }
}

// A poll packet fills name by name: the name that no longer fits is refused whole, leaving the
// names before it as they were and nothing past the buffer.
TEST(RequestLayouts, PollPacketRefusesTheNameThatDoesNotFitWhole) {
  const std::string name(38, 'P');  // the longest name a host's address text can give
  std::vector<std::uint8_t> storage(POLL_PACKET_BUFFER + GUARD, GUARD_BYTE);
  wire::Writer out{std::span<std::uint8_t>(storage).first(POLL_PACKET_BUFFER)};
  ASSERT_TRUE(beginReadByName(out));
  std::size_t appended = 0;
  while (appendName(out, name)) ++appended;
  const std::size_t fitted = (POLL_PACKET_BUFFER - READ_BY_NAME_HEAD_SIZE) / (name.size() + 1);
  EXPECT_EQ(appended, fitted);
  EXPECT_EQ(out.size(), READ_BY_NAME_HEAD_SIZE + fitted * (name.size() + 1));
  const Bytes expectedNames = concat({ascii(name), hex("00")});
  for (std::size_t n = 0; n < fitted; ++n) {
    const auto at = storage.begin() +
                    static_cast<std::ptrdiff_t>(READ_BY_NAME_HEAD_SIZE + n * expectedNames.size());
    EXPECT_EQ(Bytes(at, at + static_cast<std::ptrdiff_t>(expectedNames.size())), expectedNames)
        << "name " << n;
  }
  for (std::size_t i = out.size(); i < POLL_PACKET_BUFFER; ++i) {
    ASSERT_EQ(storage[i], GUARD_BYTE) << "the refused name left byte " << i;
  }
  for (std::size_t i = POLL_PACKET_BUFFER; i < storage.size(); ++i) {
    ASSERT_EQ(storage[i], GUARD_BYTE) << "byte " << i;
  }
}

}  // namespace
}  // namespace dedado
