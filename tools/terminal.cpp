/*
 * Answers questions about the process's standard output and writes to it directly. Windows uses
 * the console API; other systems use POSIX calls. Callers can ask whether output is a terminal and
 * for its visible size (nothing when it is not a terminal or the size is unknown). They can also
 * turn on escape-sequence handling, write text past stdio's buffer, and check NO_COLOR.
 */
#include "terminal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
// Older headers lack it; consoles before Windows 10 refuse it, and enableEscapeSequences says so.
#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace dedado::tools {

#if defined(_WIN32)

bool standardOutputIsTerminal() {
  return _isatty(_fileno(stdout)) != 0;
}

std::optional<TerminalSize> standardOutputSize() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!standardOutputIsTerminal() ||
      GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info) == 0) {
    return std::nullopt;
  }
  // srWindow is the visible part of the buffer, and its bounds are inclusive, so Left 0 and Right
  // 79 give 80 columns.
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  if (columns <= 0 || rows <= 0) return std::nullopt;
  return TerminalSize{static_cast<std::size_t>(columns), static_cast<std::size_t>(rows)};
}

bool enableEscapeSequences() {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  // This fails when the handle is no console, for example when output is redirected to a file, and
  // the answer is then false.
  if (GetConsoleMode(output, &mode) == 0) return false;
  // The flag is ORed into the current mode, so the console's other settings are kept.
  return SetConsoleMode(output, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

void writeToStandardOutputNow(const char* text) {
  // This goes straight to the descriptor, so anything still in stdout's buffer comes out after
  // this text.
  _write(_fileno(stdout), text, static_cast<unsigned>(std::strlen(text)));
}

#else

bool standardOutputIsTerminal() {
  return isatty(STDOUT_FILENO) == 1;
}

std::optional<TerminalSize> standardOutputSize() {
  winsize size{};
  // A size of zero in either direction is treated as unknown, not as a real size.
  if (!standardOutputIsTerminal() || ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 ||
      size.ws_col == 0 || size.ws_row == 0) {
    return std::nullopt;
  }
  return TerminalSize{size.ws_col, size.ws_row};
}

bool enableEscapeSequences() {
  return true;  // terminals here act on them as they are
}

void writeToStandardOutputNow(const char* text) {
  std::size_t left = std::strlen(text);
  // write may take fewer bytes than asked, so the rest is sent in further calls; an error or a
  // zero count ends the attempt silently.
  while (left > 0) {
    const ssize_t written = write(STDOUT_FILENO, text, left);
    if (written <= 0) return;
    text += written;
    left -= static_cast<std::size_t>(written);
  }
}

#endif

bool noColorRequested() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && value[0] != '\0';
}

}  // namespace dedado::tools
