// The terminal on Windows: the console's screen buffer, and its virtual terminal mode, which
// Windows 10 consoles have and older ones refuse.

#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "output/terminal.h"

// Older headers lack it; consoles before Windows 10 refuse it, and enableEscapeSequences says so.
#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

namespace dedado::tools {

bool standardOutputIsTerminal() {
  return _isatty(_fileno(stdout)) != 0;
}

std::optional<TerminalSize> standardOutputSize() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!standardOutputIsTerminal() ||
      GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info) == 0) {
    return std::nullopt;
  }
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  if (columns <= 0 || rows <= 0) return std::nullopt;
  return TerminalSize{static_cast<std::size_t>(columns), static_cast<std::size_t>(rows)};
}

bool enableEscapeSequences() {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(output, &mode) == 0) return false;
  return SetConsoleMode(output, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

void writeToStandardOutputNow(const char* text) {
  _write(_fileno(stdout), text, static_cast<unsigned>(std::strlen(text)));
}

}  // namespace dedado::tools
