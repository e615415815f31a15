#pragma once
// How the instance's port flags drive the DTR and RTS lines. Bits the tables below do not name
// are ignored.

#include <cstdint>

namespace dedado {

enum class LineControl { Disabled, Enabled, Handshake, Toggle };

// Any bit of 0x0101: enabled; else bit 0x8000: handshake; else disabled.
LineControl dtrControl(std::uint16_t portFlags);
// Any bit of 0x0202: enabled; else bit 0x1000: handshake; else bit 0x2000: toggle; else disabled.
LineControl rtsControl(std::uint16_t portFlags);

}  // namespace dedado
