#include "output/live_view.h"

#include <algorithm>

#include "output/interrupt.h"

namespace dedado::tools {

namespace {

constexpr const char* HIDE_CURSOR = "\x1b[?25l";
constexpr const char* SHOW_CURSOR = "\x1b[?25h";
// What a second Ctrl-C leaves on the terminal: the colours reset, the cursor back, a new line.
constexpr const char* LAST_WORDS = "\x1b[0m\x1b[?25h\n";
constexpr const char* CLEAR_TO_LINE_END = "\x1b[K";
constexpr const char* CLEAR_TO_SCREEN_END = "\x1b[J";

}  // namespace

LiveView::LiveView(std::ostream& out, bool colour, SizeSource size)
    : out_(out), colour_(colour), size_(std::move(size)) {}

LiveView::~LiveView() {
  restoreCursor();
}

void LiveView::restoreCursor() {
  if (!cursorHidden_) return;
  out_ << SHOW_CURSOR << std::flush;
  cursorHidden_ = false;
  setLastWordsOnSecondInterrupt(nullptr);
}

void LiveView::addEvents(const std::string& lines) {
  partial_ += lines;
  std::size_t start = 0;
  for (std::size_t end = partial_.find('\n'); end != std::string::npos;
       end = partial_.find('\n', start)) {
    events_.push_back(partial_.substr(start, end - start));
    if (events_.size() > EVENTS_KEPT) events_.pop_front();
    start = end + 1;
  }
  partial_.erase(0, start);
}

bool LiveView::due() const {
  return !lastDraw_ || std::chrono::steady_clock::now() - *lastDraw_ >= REDRAW_EVERY;
}

void LiveView::draw(LiveModel model) {
  draw(std::move(model), 0);
}

void LiveView::draw(LiveModel model, std::size_t tallest) {
  lastDraw_ = std::chrono::steady_clock::now();
  const TerminalSize size = size_ ? size_().value_or(NO_TERMINAL_SIZE) : NO_TERMINAL_SIZE;
  model.events.assign(events_.begin(), events_.end());
  // One column and one line spare: a line that fills the last column, or a screen that fills the
  // last line, makes some terminals wrap or scroll, and the next redraw would land one line off.
  const std::size_t width = size.columns > 1 ? size.columns - 1 : 1;
  const std::size_t height = std::max(size.rows > 1 ? size.rows - 1 : 1, tallest);
  const auto lines = drawLiveScreen(model, width, height, colour_);

  std::string frame;
  if (!cursorHidden_) {
    frame += HIDE_CURSOR;
    cursorHidden_ = true;
    setLastWordsOnSecondInterrupt(LAST_WORDS);
  }
  const bool resized =
      drawnAt_ && (drawnAt_->columns != size.columns || drawnAt_->rows != size.rows);
  drawnAt_ = size;
  if (resized) {
    // A resized terminal may have rewrapped the last screen, so counting its lines back up could
    // land anywhere: start again on a clear screen.
    frame += "\x1b[2J\x1b[H";
  } else if (linesDrawn_ > 0) {
    // Back to the first line of the last screen, then over it.
    frame += "\r\x1b[" + std::to_string(linesDrawn_) + "A";
  }
  for (const auto& line : lines) frame += line + CLEAR_TO_LINE_END + "\n";
  frame += CLEAR_TO_SCREEN_END;
  linesDrawn_ = lines.size();
  out_ << frame << std::flush;
}

void LiveView::finish(LiveModel model) {
  // The heading, the gate table with its header and its "more" line, the RTU panel with its header
  // and its "more" line, and a few events under their heading.
  constexpr std::size_t AROUND_THE_ROWS = 1 + 2 + 2 + 1 + 4;
  const std::size_t tallest = std::min(model.gates.size(), FINAL_GATE_ROWS) +
                              std::min(model.rtus.size(), LIVE_RTU_ROWS) + AROUND_THE_ROWS;
  draw(std::move(model), tallest);
  restoreCursor();
}

}  // namespace dedado::tools
