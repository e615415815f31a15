#pragma once
// The Windows line's device control block as an open leaves it: the driver's line settings and
// DTR and RTS lines over the block the port held.

#include <cstdint>

#include "outside/vpi.h"
#include "outside/windows_api.h"

namespace dedado {

inline constexpr char COMM_ERROR_CHARACTER = static_cast<char>(0xFC);

// Sets the baud rate, data bits, parity and stop bits from `settings` and the DTR and RTS lines
// from `flags`; binary, parity checked, no flow control by CTS, DSR or XON/XOFF, no error
// replacement, no null stripping, no abort on error. Every field not named here keeps the value
// read from the port (continue-transmit-on-XOFF, the XON/XOFF limits and characters, the
// end-of-file and event characters).
void setUpLine(DCB& dcb, const PortSettings& settings, std::uint16_t flags);

}  // namespace dedado
