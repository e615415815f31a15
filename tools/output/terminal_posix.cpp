// The terminal on POSIX systems: isatty and the window size the terminal reports.

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>

#include "output/terminal.h"

namespace dedado::tools {

bool standardOutputIsTerminal() {
  return isatty(STDOUT_FILENO) == 1;
}

std::optional<TerminalSize> standardOutputSize() {
  winsize size{};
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
  while (left > 0) {
    const ssize_t written = write(STDOUT_FILENO, text, left);
    if (written <= 0) return;
    text += written;
    left -= static_cast<std::size_t>(written);
  }
}

}  // namespace dedado::tools
