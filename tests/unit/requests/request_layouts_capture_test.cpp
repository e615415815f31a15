// The requests of a real master's captured traffic, rebuilt with the driver's builders. The
// capture is read with libpcap, which the Windows test build goes without.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "requests/request_layouts.h"
#include "support/bsap_capture.h"
#include "support/bytes.h"

namespace dedado {
namespace {

using test::Bytes;

// The value handed to a write whose code carries none (the captured writes): none of it goes out.
constexpr std::array<std::uint8_t, ANALOG_VALUE_SIZE> NO_VALUE = {0xDE, 0xAD, 0xBE, 0xEF};

// A real master's requests, rebuilt from their own fields with the driver's builders, come out
// the same apart from the security byte, which that master sends as 0x0F and the driver as 0xFF.
TEST(RequestLayouts, MatchTheRequestsOfCapturedTraffic) {
  const auto messages = test::readBsapCapture(test::bsapCapturePath());
  std::size_t readsCompared = 0;
  std::size_t writesCompared = 0;
  for (const auto& m : messages) {
    if (!m.request || m.body.empty()) continue;
    Bytes captured = m.body;
    std::array<std::uint8_t, POLL_PACKET_BUFFER> storage{};
    wire::Writer out(storage);
    if (captured[0] == OP_READ_BY_NAME && captured.size() > READ_BY_NAME_HEAD_SIZE) {
      ASSERT_EQ(captured[4], 0x0F);
      captured[4] = SECURITY_LEVEL;
      ASSERT_TRUE(beginReadByName(out));
      std::size_t at = READ_BY_NAME_HEAD_SIZE;
      std::uint8_t names = 0;
      while (at < captured.size()) {
        std::string name;
        while (at < captured.size() && captured[at] != 0)
          name.push_back(static_cast<char>(captured[at++]));
        ++at;
        ASSERT_TRUE(appendName(out, name));
        ++names;
      }
      ASSERT_TRUE(finishReadByName(out, names));
      ++readsCompared;
    } else if (captured[0] == OP_WRITE_BY_MSD && captured.size() == 8) {
      ASSERT_EQ(captured[3], 0x0F);
      captured[3] = SECURITY_LEVEL;
      const auto dbVersion = static_cast<std::uint16_t>(captured[1] | captured[2] << 8);
      const auto msd = static_cast<std::uint16_t>(captured[5] | captured[6] << 8);
      ASSERT_TRUE(buildWriteByMsd(out, dbVersion, msd, captured[7], NO_VALUE));
      ++writesCompared;
    } else {
      continue;
    }
    const auto written = out.written();
    ASSERT_EQ(Bytes(written.begin(), written.end()), captured) << "message " << m.sequence;
  }
  EXPECT_EQ(readsCompared, 1681u);
  EXPECT_EQ(writesCompared, 2u);
}

}  // namespace
}  // namespace dedado
