#pragma once
// What answers the OpenBSI calls. The stand-in records every call the module makes and then asks
// the backend in force: the scripted backend (tests queue exact results and messages) or a
// simulated Network 3000 of RTUs.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace standin::bsi {

inline constexpr std::size_t HEADER_SIZE = 20;
using Header = std::array<std::uint8_t, HEADER_SIZE>;

struct Received {
  std::int32_t result = 2;  // RX_EMPTY
  Header header{};
  std::vector<std::uint8_t> data;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual std::int32_t registerMex(const std::string& name) = 0;
  virtual std::int32_t unregisterMex() = 0;
  virtual std::int32_t netFileVersion(std::uint16_t& first, std::uint16_t& second) = 0;
  // 1 and the node's address when the name is known; any other result when not.
  virtual std::int32_t nodeByName(const std::string& name, std::uint16_t& address) = 0;
  virtual std::int32_t send(const Header& header, std::span<const std::uint8_t> data) = 0;
  // The next message or receive result; `data` longer than the caller's buffer is cut to it.
  virtual Received receive() = 0;
  virtual std::int32_t routeAlarms(std::int32_t on) = 0;
  virtual std::int32_t routeRbe(std::int32_t on) = 0;
  virtual std::int32_t alarmThrottle(std::int32_t value) = 0;
  virtual std::int32_t pendingMessages() = 0;  // BsiBuffStats pendingMsgs
  virtual std::int32_t forceTimeSync() = 0;
};

}  // namespace standin::bsi
