#pragma once
// Platform services the module calls across its boundary. On Windows they come from kernel32 and
// user32; elsewhere the host process supplies them (the platform stand-in, with its test clock).

#include <cstdint>

#if defined(_WIN32)
#define DEDADO_WINAPI __stdcall
#else
#define DEDADO_WINAPI
#endif

extern "C" {
void DEDADO_WINAPI Sleep(std::uint32_t milliseconds);
std::int32_t DEDADO_WINAPI PeekMessageA(void* msg, void* window, std::uint32_t first,
                                        std::uint32_t last, std::uint32_t remove);
}

namespace dedado::platform {
inline constexpr std::uint32_t PM_REMOVE = 1;
inline constexpr std::size_t WINDOW_MSG_SIZE = 48;  // room for a 64-bit MSG record
}  // namespace dedado::platform
