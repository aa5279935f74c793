// The program's command line, read into the platform's options, and every rule that relates
// options to each other. A pure function: it reads nothing but its arguments and touches
// no service.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "platform/startup.h"

namespace plat::boot {

struct CommandLine {
  Options options;
  bool help = false;
  bool version = false;
};

// Reads the arguments that follow the program's name. A failure (exit status 2) names the
// argument that cannot be used, or the rule between options that the line breaks.
Result<CommandLine> ParseCommandLine(std::span<const std::string_view> args);

// The text of --help.
std::string UsageText();

}  // namespace plat::boot
