#pragma once
// The SCADA host as the driver meets it: it allocates an instance block of the size the driver
// reports, starts the instance, compiles each gate's address text and keeps the compiled form,
// and reads and writes gates through their 4-byte value cells. One model for the dedado command
// and the tests; the entry point is the module's VpiMain (loaded as a host loads it) or, in unit
// tests, the driver's command table called directly.

#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "outside/vpi.h"

namespace dedado::tools {

class Module;

// The value cell of a read or write: an analog value of a plain gate as the float's 4 bytes
// (little-endian), a logical value or a status bit as a 16-bit number in bytes 2 and 3.
using ValueCell = std::array<std::uint8_t, 4>;

void setCellFloat(ValueCell& cell, float value);
void setCellState(ValueCell& cell, std::uint16_t state);
float cellFloat(const ValueCell& cell);
std::uint16_t cellState(const ValueCell& cell);

// The largest gate id the host's records carry (AddressData's gate id has 16 bits).
inline constexpr std::int32_t MAX_HOST_GATE_ID = 0xFFFF;

// One gate as the host keeps it: its definition, the compiled form the driver handed back, and
// its value cell.
struct HostGate {
  std::int32_t id = 0;
  std::string name;
  std::string address;
  std::int32_t type = GATE_ANALOG;
  std::optional<std::int32_t> compileResult;  // nothing until compiled
  GateIoData io{};  // rtuAddress, kind and key as compiled; address and cell set at each call
  ValueCell cell{};

  [[nodiscard]] bool compiled() const { return compileResult == VPI_DONE; }
  // Whether the cell holds a float: a plain signal gate of analog type. Every other gate (logical,
  // bit, block) holds a state in bytes 2 and 3.
  [[nodiscard]] bool holdsFloat() const { return io.kind == KIND_SIGNAL && type == GATE_ANALOG; }
  // The cell as the host reads it.
  [[nodiscard]] double cellValue() const;
};

// The driver's entry point as the host calls it.
using EntryPoint = std::function<std::int32_t(VpiRequest&)>;

class HostModel {
 public:
  // A host calling `entry` with `block` as the instance block (nullptr: call `allocate` first).
  explicit HostModel(EntryPoint entry, void* block = nullptr, std::int32_t driverNo = 1);
  // A host of a loaded module; the module must outlive the host model.
  static HostModel of(const Module& module, void* block = nullptr, std::int32_t driverNo = 1);

  // Any command with its data record, as the host passes it.
  std::int32_t call(std::int32_t command, void* data);

  // VPI_INFO, then a zero-filled instance block of the size reported, which the host model owns.
  // false when the driver reports no size; `info` holds what it reported.
  bool allocate(DriverInfo& info);
  [[nodiscard]] void* block() const { return block_; }
  void useBlock(void* block);

  std::int32_t start(std::int32_t pollPeriod = 100);
  std::int32_t stop();

  // VPI_ADDRESS: compiles the gate's address text and keeps the compiled form in the gate. A gate
  // id that the host's 16-bit record cannot carry is never cut to fit: it throws
  // std::invalid_argument.
  std::int32_t compile(HostGate& gate);

  std::int32_t read(HostGate& gate);
  // Writes `value`: as a float to a gate that holds one, otherwise as a state (1 when not 0).
  std::int32_t write(HostGate& gate, double value);
  std::int32_t writeFloat(HostGate& gate, float value);
  std::int32_t writeState(HostGate& gate, std::uint16_t state);

  // Reads status bit `kind` (KIND_BIT_M ... KIND_BIT_Q) of a compiled plain gate, the way a bit
  // gate of that gate reads it: the bit lands in `cell`. Nothing is sent to the RTU.
  std::int32_t readBit(const HostGate& plain, std::int32_t kind, ValueCell& cell);

 private:
  std::int32_t callGate(std::int32_t command, HostGate& gate);

  EntryPoint entry_;
  void* block_ = nullptr;
  std::unique_ptr<void, decltype(&std::free)> owned_{nullptr, &std::free};
  std::int32_t driverNo_ = 1;
};

}  // namespace dedado::tools
