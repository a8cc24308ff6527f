// Turns the command line, the options file and the settings file into the run's options.
#pragma once

#include "options/cmd_line.h"
#include "options/console.h"
#include "options/run_options.h"
#include "options/settings.h"

namespace tavro {

// Resolves every option; 0, or -1 after the error has been reported (also for the usage
// display when there are no arguments).
[[nodiscard]] int ResolveOptions(CmdLine& cmdLine, const Settings& settings, RunOptions& options, Console& console);

}  // namespace tavro
