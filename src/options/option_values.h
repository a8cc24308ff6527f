// The checks and sources of option values that the resolution applies before the run
// connects: a value the tool does not know is refused, never silently replaced by a
// default, and the password can come from places other than the command line.
#pragma once

#include <string>

#include "options/cmd_line.h"
#include "options/console.h"
#include "options/run_options.h"
#include "options/settings.h"

namespace tavro {

// Name of the environment variable that may hold the password.
inline constexpr const char* kPasswordVariable = "TAVRO_PASSWORD";

// Refuses the first option or settings value that the run could not use as given (target,
// output format, row numbers, delimiter characters, prefetch and commit counts), with a
// message naming the option or key, the value and what it accepts. 0, or -1 after reporting.
// A key is checked only when its option is absent, since the option wins. An option given
// without a value keeps its default, as it always did.
[[nodiscard]] int CheckOptionValues(const CmdLine& cmdLine, const Settings& settings, Console& console);

// The password, first found wins: /P=value; /P without a value when standard input is a
// terminal (asked for with echo off); the TAVRO_PASSWORD environment variable; [common] pwd
// when /P is absent; otherwise none, and the driver takes the one its data source holds.
std::string ResolvePassword(const CmdLine& cmdLine, const Settings& settings);

// Refuses an output directory, or a LOB directory given by option or setting, that names an
// existing file (or lies below one), before anything is connected or written. 0, or -1 after
// reporting; the report then goes to the log in the current directory, since the output
// directory cannot hold one.
[[nodiscard]] int CheckOutputDirectories(RunOptions& options, Console& console);

// A directory value as the run joins file names to it: "\" appended when missing, or "/"
// when the value is written with "/" alone, so every path shown has one separator.
std::string WithSeparator(std::string dir);

}  // namespace tavro
