#pragma once
// A host for the driver module: it loads the module, allocates an instance block of the size the
// module reports, starts it, compiles gate addresses and reads and writes gates, as the SCADA
// host does through VpiMain.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "module_loader.h"
#include "outside/vpi.h"

namespace dedado::tools {

struct EmulatedGate {
  std::int32_t id = 0;
  std::string name;
  std::string address;
  std::int32_t type = GATE_ANALOG;
  std::int32_t compileResult = VPI_REJECT;
  GateIoData io{};
  std::array<std::uint8_t, 4> cell{};
};

class HostEmulator {
 public:
  explicit HostEmulator(const std::string& modulePath);
  ~HostEmulator();
  HostEmulator(const HostEmulator&) = delete;
  HostEmulator& operator=(const HostEmulator&) = delete;

  [[nodiscard]] bool loaded() const { return module_.loaded(); }
  [[nodiscard]] const std::string& error() const { return error_; }

  // VPI_INFO, then an instance block of the reported size.
  bool allocate(DriverInfo& info);
  std::int32_t start(std::int32_t driverNo, std::int32_t pollPeriod);
  std::int32_t stop();
  std::int32_t compile(EmulatedGate& gate);
  std::int32_t read(EmulatedGate& gate);
  // A logical or bit gate is written on when `value` is not 0; an analog gate takes the float.
  std::int32_t write(EmulatedGate& gate, double value);

  // The cell as the host sees it: the float of an analog signal gate, else the state in bytes 2
  // and 3.
  static double cellValue(const EmulatedGate& gate);

 private:
  std::int32_t call(std::int32_t command, void* data);

  Module module_;
  std::string error_;
  void* block_ = nullptr;
  std::int32_t driverNo_ = 1;
};

}  // namespace dedado::tools
