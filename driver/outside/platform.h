#pragma once
// Platform services the module calls across its boundary: the pause and the window-message drain.
//
// On Windows they are the system's own (kernel32 and user32) and <windows.h> declares them: a
// declaration of ours would clash with the system's in every file that includes both, as the
// serial line does. Elsewhere the host process supplies them under the prototypes below (here the
// platform stand-in, with its test clock).

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#include "outside/windows_api.h"
#else
extern "C" {
void Sleep(std::uint32_t milliseconds);
std::int32_t PeekMessageA(void* msg, void* window, std::uint32_t first, std::uint32_t last,
                          std::uint32_t remove);
}
#endif

namespace dedado::platform {
inline constexpr std::uint32_t PM_REMOVE = 1;
inline constexpr std::size_t WINDOW_MSG_SIZE = 48;  // room for a 64-bit MSG record
}  // namespace dedado::platform

#if defined(_WIN32)
static_assert(sizeof(MSG) <= dedado::platform::WINDOW_MSG_SIZE && alignof(MSG) <= 8);

namespace dedado {
// The module keeps the window message it drains as bytes of its own, unread, so that only this
// header knows the system's record: inside the module's namespace this adapter is the
// PeekMessageA that the receive thread calls.
inline std::int32_t PeekMessageA(void* msg, void* window, std::uint32_t first, std::uint32_t last,
                                 std::uint32_t remove) {
  return ::PeekMessageA(static_cast<MSG*>(msg), static_cast<HWND>(window), first, last, remove);
}
}  // namespace dedado
#endif
