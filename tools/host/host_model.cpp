/*
 * Implements the host model. Every command goes through call, which wraps the current instance
 * block, the driver number and a data record in a VpiRequest for the stored entry point. A session
 * runs allocate or useBlock, then start, compile for each gate, read and write, and finally stop.
 * compile keeps the driver's rtuAddress, kind and key in the gate's io record. Value cells are
 * packed least significant byte first.
 */
#include "host/host_model.h"

#include <bit>
#include <stdexcept>

#include "host/module_loader.h"

namespace dedado::tools {

// 1.0f has the bits 0x3F800000, so the cell becomes 00 00 80 3F.
void setCellFloat(ValueCell& cell, float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < cell.size(); ++i)
    cell[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

// Bytes 0 and 1 keep whatever they held; state 0x0102 puts 0x02 in byte 2 and 0x01 in byte 3.
void setCellState(ValueCell& cell, std::uint16_t state) {
  cell[2] = static_cast<std::uint8_t>(state & 0xFF);
  cell[3] = static_cast<std::uint8_t>(state >> 8);
}

float cellFloat(const ValueCell& cell) {
  std::uint32_t bits = 0;
  for (std::size_t i = 0; i < cell.size(); ++i) bits |= std::uint32_t{cell[i]} << (8 * i);
  return std::bit_cast<float>(bits);
}

std::uint16_t cellState(const ValueCell& cell) {
  return static_cast<std::uint16_t>(cell[2] | cell[3] << 8);
}

double HostGate::cellValue() const {
  return holdsFloat() ? static_cast<double>(cellFloat(cell)) : static_cast<double>(cellState(cell));
}

HostModel::HostModel(EntryPoint entry, void* block, std::int32_t driverNo)
    : entry_(std::move(entry)), block_(block), driverNo_(driverNo) {}

HostModel HostModel::of(const Module& module, void* block, std::int32_t driverNo) {
  return HostModel([&module](VpiRequest& request) { return module.call(request); }, block,
                   driverNo);
}

std::int32_t HostModel::call(std::int32_t command, void* data) {
  VpiRequest request{block_, command, driverNo_, 0, data};
  return entry_(request);
}

bool HostModel::allocate(DriverInfo& info) {
  info = {};
  // When VPI_INFO fails or reports no positive size, the current block, owned or not, stays in
  // use.
  if (call(VPI_INFO, &info) != VPI_DONE || info.stateSize <= 0) return false;
  // Hosts hand the driver a zero-filled block.
  owned_.reset(std::calloc(1, static_cast<std::size_t>(info.stateSize)));
  block_ = owned_.get();
  return block_ != nullptr;
}

void HostModel::useBlock(void* block) {
  owned_.reset();
  block_ = block;
}

std::int32_t HostModel::start(std::int32_t pollPeriod) {
  StartData data{};
  data.active = 1;
  data.pollPeriod = pollPeriod;
  return call(VPI_START, &data);
}

std::int32_t HostModel::stop() {
  return call(VPI_STOP, nullptr);
}

std::int32_t HostModel::compile(HostGate& gate) {
  // 65535 is accepted, while 65536 or -1 throws before the driver is called.
  if (gate.id < 0 || gate.id > MAX_HOST_GATE_ID) {
    throw std::invalid_argument("gate id " + std::to_string(gate.id) +
                                " does not fit the host's 16-bit gate id");
  }
  AddressData data{};
  data.address = gate.address.c_str();
  data.gateId = static_cast<std::uint16_t>(gate.id);
  data.gateType = gate.type;
  gate.compileResult = call(VPI_ADDRESS, &data);
  // Cleared so that nothing from an earlier compile survives; the address and value pointers stay
  // null until callGate sets them.
  gate.io = {};
  gate.io.rtuAddress = data.rtuAddress;
  gate.io.kind = data.kind;
  gate.io.key = data.key;
  gate.io.gateType = gate.type;
  return *gate.compileResult;
}

std::int32_t HostModel::callGate(std::int32_t command, HostGate& gate) {
  // Set at each call, so that a gate may be copied or moved between calls.
  gate.io.address = gate.address.c_str();
  gate.io.value = gate.cell.data();
  return call(command, &gate.io);
}

std::int32_t HostModel::read(HostGate& gate) {
  return callGate(VPI_READ, gate);
}

std::int32_t HostModel::write(HostGate& gate, double value) {
  if (gate.holdsFloat()) return writeFloat(gate, static_cast<float>(value));
  return writeState(gate, value != 0.0 ? 1 : 0);
}

std::int32_t HostModel::writeFloat(HostGate& gate, float value) {
  setCellFloat(gate.cell, value);
  return callGate(VPI_WRITE, gate);
}

std::int32_t HostModel::writeState(HostGate& gate, std::uint16_t state) {
  // Cleared first because setCellState leaves bytes 0 and 1 as they were, and a float written
  // earlier would otherwise remain there.
  gate.cell = {0, 0, 0, 0};
  setCellState(gate.cell, state);
  return callGate(VPI_WRITE, gate);
}

std::int32_t HostModel::readBit(const HostGate& plain, std::int32_t kind, ValueCell& cell) {
  // A copy, so the plain gate's compiled kind and key are left unchanged; the key sent is the gate
  // id.
  GateIoData io = plain.io;
  io.address = plain.address.c_str();
  io.kind = kind;
  io.key = plain.id;
  io.value = cell.data();
  return call(VPI_READ, &io);
}

}  // namespace dedado::tools
