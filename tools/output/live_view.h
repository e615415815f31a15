#pragma once
// The live view on a terminal: the screen drawn in place, redrawn a few times a second (not at
// every event), the cursor hidden while it draws and given back at the end, also when a second
// Ctrl-C ends the process. When the run ends the last screen stays, and what is printed next goes
// below it.

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "output/live_screen.h"
#include "output/terminal.h"

namespace dedado::tools {

class LiveView {
 public:
  // The time between two redraws, in real time.
  static constexpr std::chrono::milliseconds REDRAW_EVERY{250};
  // The latest events kept for the screen.
  static constexpr std::size_t EVENTS_KEPT = 200;
  // The screen's size when the output is no terminal (a forced live view into a file).
  static constexpr TerminalSize NO_TERMINAL_SIZE{120, 40};

  using SizeSource = std::function<std::optional<TerminalSize>()>;
  LiveView(std::ostream& out, bool colour, SizeSource size);
  ~LiveView();
  LiveView(const LiveView&) = delete;
  LiveView& operator=(const LiveView&) = delete;

  // Timeline lines, each with its clock stamp, in order.
  void addEvents(const std::string& lines);
  [[nodiscard]] const std::deque<std::string>& events() const { return events_; }

  // Whether a redraw is due; the first one always is.
  [[nodiscard]] bool due() const;
  void draw(LiveModel model);
  // The last screen, left in place, as tall as its gate table needs (up to FINAL_GATE_ROWS gates)
  // even past the terminal's height, since it is drawn once; the cursor is given back.
  void finish(LiveModel model);
  static constexpr std::size_t FINAL_GATE_ROWS = 100;

 private:
  void restoreCursor();
  void draw(LiveModel model, std::size_t tallest);

  std::ostream& out_;
  bool colour_;
  SizeSource size_;
  std::deque<std::string> events_;
  std::string partial_;  // an event line not ended yet
  std::size_t linesDrawn_ = 0;
  std::optional<TerminalSize> drawnAt_;  // the terminal's size at the last screen
  bool cursorHidden_ = false;
  std::optional<std::chrono::steady_clock::time_point> lastDraw_;
};

}  // namespace dedado::tools
