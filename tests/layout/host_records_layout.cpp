// Compile-only check, built with -m32: the host's records have the host's byte offsets on a
// 32-bit target, and the instance block fits the size reported to the host.

#include <cstddef>

#include "outside/vpi.h"
#include "state/vpi_state.h"

// The offsets below hold only for 4-byte pointers; on any other target compilation stops here,
// before a single offset check runs.
static_assert(sizeof(void*) == 4, "build this check for a 32-bit target (-m32)");

// AT stringizes its arguments into the message, so AT(VpiRequest, data, 16) fails with
// "VpiRequest.data must be at byte 16".
#define AT(type, field, offset) \
  static_assert(offsetof(type, field) == (offset), #type "." #field " must be at byte " #offset)

AT(VpiRequest, state, 0);
AT(VpiRequest, command, 4);
AT(VpiRequest, driverNo, 8);
AT(VpiRequest, reserved, 12);
AT(VpiRequest, data, 16);
// The size checks catch trailing padding or added members that the offset checks alone would not
// see.
static_assert(sizeof(VpiRequest) == 20);

AT(DriverInfo, driverCode, 0);
AT(DriverInfo, title, 4);
AT(DriverInfo, banner, 8);
AT(DriverInfo, stateSize, 12);
AT(DriverInfo, infoFlag1, 16);
AT(DriverInfo, hostOwned, 20);
AT(DriverInfo, infoFlag2, 28);
static_assert(sizeof(DriverInfo) == 32);

// Only StartData's members from byte 12 on are pinned; its total size of 20 still fixes how much
// room lies before them.
AT(StartData, active, 12);
AT(StartData, pollPeriod, 16);
static_assert(sizeof(StartData) == 20);

AT(AddressData, address, 0);
AT(AddressData, gateId, 4);
AT(AddressData, gateType, 8);
AT(AddressData, rtuAddress, 16);
AT(AddressData, kind, 20);
AT(AddressData, key, 24);
AT(AddressData, aux, 28);
AT(AddressData, valueBits, 32);
static_assert(sizeof(AddressData) == 36);

AT(GateIoData, address, 0);
AT(GateIoData, rtuAddress, 8);
AT(GateIoData, kind, 12);
AT(GateIoData, key, 16);
AT(GateIoData, gateType, 28);
AT(GateIoData, value, 40);
static_assert(sizeof(GateIoData) == 44);

AT(PortSettings, baudRate, 0);
AT(PortSettings, byteSize, 2);
AT(PortSettings, stopBits, 4);
AT(PortSettings, parity, 6);
static_assert(sizeof(PortSettings) == 8);

AT(PortData, portName, 0);
AT(PortData, pollPeriod, 12);
AT(PortData, portSettings, 16);
static_assert(sizeof(PortData) == 24);

// An upper bound, not an equality: the instance block may shrink, but growth past 395600 bytes
// breaks the build.
static_assert(sizeof(dedado::VpiState) <= 395600);
// Each gate slot stays exactly 12 bytes on the 32-bit target.
static_assert(sizeof(dedado::GateSlot) == 12);
