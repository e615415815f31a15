#pragma once
// The exit codes of every dedado subcommand, in one place: what a script may rely on.

namespace dedado::tools {

// Done, and nothing wrong: every expectation held, the file was explained, the tool printed.
inline constexpr int EXIT_PASSED = 0;
// A check found something (an expectation failed, records differ, something looks wrong), or the
// run could not be made (the module does not load or start, its receive thread does not end).
inline constexpr int EXIT_FAILED = 1;
// A usage error, or an input the command cannot use: an unknown option, a number that is none, a
// plant file it refuses (from `run` and `plant check` alike), a file it cannot read, an output it
// cannot write.
inline constexpr int EXIT_USAGE = 2;
// No expectation failed, but at least one is not decided: the run ended before its window closed
// or before its write was played (`--seconds` shorter than the scenario).
inline constexpr int EXIT_UNDECIDED = 3;
// Ended by a signal (Ctrl-C, SIGTERM, SIGHUP) or a closed output, after the summary and the
// verdict of the run so far: 128 + the signal's number, as a shell reports a process the signal
// ended. Ctrl-C (SIGINT, 2) gives 130.
constexpr int exitCodeOfSignal(int signal) {
  return 128 + signal;
}
inline constexpr int EXIT_INTERRUPTED = exitCodeOfSignal(2);

}  // namespace dedado::tools
