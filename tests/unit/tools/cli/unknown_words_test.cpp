// A mistyped subcommand or an option where a subcommand belongs is named, with the subcommands
// there are, where the parser said only that a subcommand is required.

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "cli/command_line.h"

namespace dedado::tools {
namespace {

TEST(UnknownWords, EachIsNamedWithTheSubcommandsThereAre) {
  struct Case {
    std::vector<const char*> args;
    const char* says;
  };
  const Case cases[] = {
      {{"dedado", "runn"},
       "dedado: unknown subcommand 'runn' (the subcommands: info, run, make-plant, msd, config, "
       "plant)"},
      {{"dedado", "--bogus"}, "dedado: unknown option --bogus (dedado takes a subcommand: info,"},
      {{"dedado", "msd", "dumpp", "x"},
       "dedado msd: unknown subcommand 'dumpp' (the subcommands: dump, diff, check)"},
      {{"dedado", "config", "--x"}, "dedado config: unknown option --x"},
      {{"dedado", "run", "--bogus"}, "--bogus"},  // a leaf names its own
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    std::ostringstream errors;
    const CommandLine line =
        parseCommandLine(static_cast<int>(c.args.size()), c.args.data(), out, errors);
    SCOPED_TRACE(c.args[1]);
    ASSERT_TRUE(line.exitCode.has_value());
    EXPECT_EQ(*line.exitCode, EXIT_USAGE);
    EXPECT_NE(errors.str().find(c.says), std::string::npos) << errors.str();
  }
}

}  // namespace
}  // namespace dedado::tools
