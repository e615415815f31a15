#pragma once
// The receive thread: the driver's only reader of OpenBSI traffic. It registers with OpenBSI,
// asks for alarm and RBE routing when the configuration switched them on, and takes one message
// per pass until the host's message wait reports 0.

#include <cstdint>

#include "state/vpi_state.h"

namespace dedado {

inline constexpr char RECEIVE_REGISTRATION_NAME[] = "QELVAN";
inline constexpr std::uint32_t RECEIVE_START_PAUSE_MS = 1000;
inline constexpr std::uint32_t RECEIVE_IDLE_PAUSE_MS = 8;
// What rxData holds before each receive, where a message leaves it.
inline constexpr std::uint8_t RX_FILL = 0xFF;

// The thread body. Returns once the host's wait has reported 0 and the thread has unregistered,
// removed the host client, given back the instance's running mark and logged its end.
void receiveThread(VpiState& state);

// Sets every byte of rxData to RX_FILL before a receive.
void clearReceiveBuffer(VpiState& state);

// Acts on one result of BSIReceiveData (the header and data stand in the block).
void handleReceiveResult(VpiState& state, std::int32_t result);

}  // namespace dedado
