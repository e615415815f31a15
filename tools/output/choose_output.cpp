/*
 * Builds the single RunOutput a run reports to. chosen picks JSON, CSV, plain text lines or the
 * live view from the choice. chooseOutput then wraps that output in a BothOutputs for the log and
 * again for the report, whenever those streams are given. Each wrapper forwards every call to its
 * first output and then to its second.
 */
#include "output/choose_output.h"

#include <vector>

#include "output/csv_output.h"
#include "output/json_output.h"
#include "output/live_output.h"
#include "output/log_output.h"
#include "output/report_output.h"
#include "output/terminal.h"
#include "output/text_lines_output.h"

namespace dedado::tools {

namespace {

// Every moment told to each of several outputs, in turn.
class BothOutputs final : public RunOutput {
 public:
  // The wrapper owns both outputs.
  BothOutputs(std::unique_ptr<RunOutput> first, std::unique_ptr<RunOutput> second)
      : first_(std::move(first)), second_(std::move(second)) {}

  // Each call reaches first_ before second_.
  void heading(const RunHeading& heading) override {
    first_->heading(heading);
    second_->heading(heading);
  }
  void event(const StoryEvent& event) override {
    first_->event(event);
    second_->event(event);
  }
  void tick(const StoryTick& tick) override {
    first_->tick(tick);
    second_->tick(tick);
  }
  void end(const RunEnd& end) override {
    first_->end(end);
    second_->end(end);
  }

 private:
  std::unique_ptr<RunOutput> first_;
  std::unique_ptr<RunOutput> second_;
};

std::unique_ptr<RunOutput> chosen(const OutputChoice& choice, std::ostream& out,
                                  std::ostream& errors) {
  switch (choice.format) {
    case RunFormat::Json:
      return std::make_unique<JsonOutput>(out, errors);
    case RunFormat::Csv:
      return std::make_unique<CsvOutput>(out, errors);
    case RunFormat::Text:
      // Text falls through to the choice between plain lines and the live view.
      break;
  }
  if (!showsLive(choice)) return std::make_unique<TextLinesOutput>(out, errors);
  const bool terminal = choice.outputIsTerminal;
  // Color is used only on a terminal without noColor. The size callback returns no size when the
  // output is not a terminal.
  return std::make_unique<LiveOutput>(out, errors, terminal && !choice.noColor, [terminal] {
    return terminal ? standardOutputSize() : std::nullopt;
  });
}

}  // namespace

bool showsLive(const OutputChoice& choice) {
  // Only the text format can be live: view Live forces it, and Auto uses it only when the output
  // is a terminal.
  if (choice.format != RunFormat::Text) return false;
  return choice.view == RunView::Live || (choice.view == RunView::Auto && choice.outputIsTerminal);
}

std::unique_ptr<RunOutput> chooseOutput(const OutputChoice& choice, std::ostream& out,
                                        std::ostream& errors, std::ostream* log,
                                        std::ostream* report) {
  // With both streams given, the result is BothOutputs(BothOutputs(main, log), report), so calls
  // reach the main output, then the log, then the report.
  auto output = chosen(choice, out, errors);
  if (log != nullptr) {
    output = std::make_unique<BothOutputs>(std::move(output), std::make_unique<LogOutput>(*log));
  }
  if (report != nullptr) {
    output =
        std::make_unique<BothOutputs>(std::move(output), std::make_unique<ReportOutput>(*report));
  }
  return output;
}

}  // namespace dedado::tools
