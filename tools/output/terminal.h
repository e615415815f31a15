#pragma once
// What the dedado command asks of the terminal it writes to: whether standard output is one, its
// size, whether the user asked for no colour, and turning on escape sequences where the console
// needs telling (Windows). Everything platform-specific about terminals lives behind this header,
// one file per platform (terminal_posix.cpp, terminal_win32.cpp), so the rest of the command stays
// plain C++.

#include <cstddef>
#include <optional>

namespace dedado::tools {

struct TerminalSize {
  std::size_t columns = 0;
  std::size_t rows = 0;
};

// Whether standard output is a terminal (not a file or a pipe).
bool standardOutputIsTerminal();

// The size of the terminal standard output writes to; nothing when it is none or does not say.
std::optional<TerminalSize> standardOutputSize();

// Whether NO_COLOR asks for no colour: set to any non-empty value (no-color.org).
bool noColorRequested();

// Makes the terminal act on ANSI escape sequences; false when it cannot (an old console).
bool enableEscapeSequences();

// Writes `text` to standard output at once, bypassing every buffer: safe in a signal handler.
void writeToStandardOutputNow(const char* text);

}  // namespace dedado::tools
