#pragma once
// The command line of the seeded simulation.
//
//   dedado_simulate --seed S [--plants DIR] [--shrink DIR]
//       plays one seed in this process and says what it found; with --plants, writes the case's
//       plant files to DIR, so that `dedado run --virtual --plant FILE` plays it; with --shrink,
//       writes the smallest plant files that still break its first invariant to DIR.
//   dedado_simulate --plant FILE [--plant FILE2]
//       plays plant files in order in one directory with the invariants (a shrunk failure).
//   dedado_simulate [--seeds N] [--from S | --rotating TEXT] [--minutes T] [--jobs J]
//                   [--twice K] [--shrink DIR] [--stop-at-first]
//       a campaign: seeds S, S+1 ... (N of them, 100 by default, or as many as T minutes of
//       real time allow), on J worker processes (two a core by default). --rotating draws the
//       first seed from TEXT (a commit id). Every K-th seed runs twice and the journals of the
//       two runs must be the same (K 10 by default; 1 all, 0 none). A worker that dies (a
//       sanitizer report, an abort of the test clock) or stays over 120 s on a seed is a failure
//       of that seed, and a new worker goes on with the next. --shrink writes the smallest plant
//       files that still fail each failing seed's invariant to DIR.
//
// Exit code: 0 no failure, 1 a failure, 2 a usage error.

namespace dedado::simulation {

int campaignMain(int argc, char** argv);

}  // namespace dedado::simulation
