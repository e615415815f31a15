/*
 * Implements HostEmulator on a loaded Module. call wraps the calloc'd instance block, the driver
 * number and a data record in a VpiRequest. allocate, start, compile, read or write, and stop
 * follow one another as a host calls them. compile points the gate's io record at the gate's own
 * address string and cell, and read and write pass io unchanged, so the gate must stay where it
 * was compiled.
 */
#include "host_emulator.h"

#include <bit>
#include <cstdlib>
#include <cstring>

namespace dedado::tools {

HostEmulator::HostEmulator(const std::string& modulePath) : module_(modulePath) {
  if (!module_.loaded()) error_ = module_.error();
}

HostEmulator::~HostEmulator() {
  std::free(block_);
}

std::int32_t HostEmulator::call(std::int32_t command, void* data) {
  VpiRequest request{block_, command, driverNo_, 0, data};
  return module_.call(request);
}

bool HostEmulator::allocate(DriverInfo& info) {
  if (call(VPI_INFO, &info) != VPI_DONE || info.stateSize <= 0) {
    error_ = "the module gave no instance size";
    return false;
  }
  // Hosts hand the driver a zero-filled block.
  block_ = std::calloc(1, static_cast<std::size_t>(info.stateSize));
  if (block_ == nullptr) error_ = "no memory for the instance block";
  return block_ != nullptr;
}

std::int32_t HostEmulator::start(std::int32_t driverNo, std::int32_t pollPeriod) {
  // Stored before VPI_START, so the start call and every later call carry this driver number.
  driverNo_ = driverNo;
  StartData data{};
  data.active = 1;
  data.pollPeriod = pollPeriod;
  return call(VPI_START, &data);
}

std::int32_t HostEmulator::stop() {
  return call(VPI_STOP, nullptr);
}

std::int32_t HostEmulator::compile(EmulatedGate& gate) {
  AddressData data{};
  data.address = gate.address.c_str();
  data.gateId = static_cast<std::uint16_t>(gate.id);
  data.gateType = gate.type;
  gate.compileResult = call(VPI_ADDRESS, &data);
  gate.io = {};
  gate.io.address = gate.address.c_str();
  gate.io.rtuAddress = data.rtuAddress;
  gate.io.kind = data.kind;
  gate.io.key = data.key;
  gate.io.gateType = gate.type;
  gate.io.value = gate.cell.data();
  return gate.compileResult;
}

std::int32_t HostEmulator::read(EmulatedGate& gate) {
  return call(VPI_READ, &gate.io);
}

std::int32_t HostEmulator::write(EmulatedGate& gate, double value) {
  if (gate.io.kind == KIND_SIGNAL && gate.type == GATE_ANALOG) {
    const auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(value));
    for (std::size_t i = 0; i < 4; ++i) gate.cell[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  } else {
    // A logical or bit gate gets state 1 in byte 2 for any nonzero value, such as -3.0, and 0
    // otherwise.
    gate.cell = {0, 0, static_cast<std::uint8_t>(value != 0.0 ? 1 : 0), 0};
  }
  return call(VPI_WRITE, &gate.io);
}

double HostEmulator::cellValue(const EmulatedGate& gate) {
  if (gate.io.kind == KIND_SIGNAL && gate.type == GATE_ANALOG) {
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < 4; ++i) bits |= std::uint32_t{gate.cell[i]} << (8 * i);
    return static_cast<double>(std::bit_cast<float>(bits));
  }
  // Bytes 2 and 3 read back as a 16-bit state, with byte 3 as the high byte.
  return static_cast<double>(gate.cell[2] | gate.cell[3] << 8);
}

}  // namespace dedado::tools
