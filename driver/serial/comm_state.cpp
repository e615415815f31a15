// The port flags' DTR and RTS lines in the system's terms, and the block set up for the driver.

#include "serial/comm_state.h"

#include "serial/line_control.h"

namespace dedado {

namespace {

// Maps the DTR control taken from the port flags to the DCB constant. dtrControl never yields
// Toggle, so anything other than Enabled or Handshake disables DTR.
DWORD dtrControlOf(std::uint16_t flags) {
  switch (dtrControl(flags)) {
    case LineControl::Enabled:
      return DTR_CONTROL_ENABLE;
    case LineControl::Handshake:
      return DTR_CONTROL_HANDSHAKE;
    default:
      return DTR_CONTROL_DISABLE;
  }
}

// Works as for DTR, but all four RTS controls can occur: flags of 0x1000 alone give
// RTS_CONTROL_HANDSHAKE.
DWORD rtsControlOf(std::uint16_t flags) {
  switch (rtsControl(flags)) {
    case LineControl::Enabled:
      return RTS_CONTROL_ENABLE;
    case LineControl::Handshake:
      return RTS_CONTROL_HANDSHAKE;
    case LineControl::Toggle:
      return RTS_CONTROL_TOGGLE;
    default:
      return RTS_CONTROL_DISABLE;
  }
}

}  // namespace

void setUpLine(DCB& dcb, const PortSettings& settings, std::uint16_t flags) {
  dcb.BaudRate = settings.baudRate;
  dcb.fBinary = TRUE;
  dcb.fParity = TRUE;
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  // The DCB's DTR and RTS control fields are two bits wide, so the mask keeps each constant within
  // its field.
  dcb.fDtrControl = dtrControlOf(flags) & 0x3U;
  dcb.fDsrSensitivity = FALSE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fErrorChar = FALSE;
  dcb.fNull = FALSE;
  dcb.fRtsControl = rtsControlOf(flags) & 0x3U;
  dcb.fAbortOnError = FALSE;
  dcb.ByteSize = settings.byteSize;
  dcb.StopBits = settings.stopBits;
  dcb.Parity = settings.parity;
  dcb.ErrorChar = COMM_ERROR_CHARACTER;
}

}  // namespace dedado
