#pragma once
// The line settings of a port as a termios record: what the open writes, computed from the record
// as the port holds it, without touching the port.

#include <termios.h>

#include <cstdint>

#include "outside/vpi.h"

namespace dedado {

struct LineSetup {
  bool accepted = false;  // false: a code this system's serial lines cannot take
  termios settings{};     // to be written as it stands
  bool raiseDtr = false;  // otherwise DTR is lowered
  bool raiseRts = false;  // otherwise RTS is lowered
};

// `current` with the baud rate, data bits, stop bits and parity of `settings`, raw binary
// transfer (no echo, no line editing, no character translation, no XON/XOFF or hardware flow
// control), the receiver on and the modem status lines ignored. Parity errors are neither
// marked nor replaced nor dropped: the byte reaches the reader unchanged. The read time-out
// fields (VMIN, VTIME) and every other control character keep their values.
//
// Refused: a baud rate other than the termios rates up to 57600; data bits other than 5 to 8;
// stop bits other than 0 (one), 1 (one and a half, with 5 data bits only) and 2 (two, with 6
// to 8 data bits); parity other than 0 none, 1 odd, 2 even, 3 mark, 4 space.
//
// DTR and RTS are raised when the flags select "enabled", and also for handshake and toggle,
// which have no termios equal; they are lowered when the flags select "disabled".
LineSetup lineSetupFor(const termios& current, const PortSettings& settings,
                       std::uint16_t portFlags);

// VTIME for a read time-out: tenths of a second rounded up (10 to 100 ms give 1), at most 255.
cc_t readTimeoutTenths(std::uint32_t milliseconds);

}  // namespace dedado
