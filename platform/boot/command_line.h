// The program's command line, read into the platform's options. A pure function: it reads
// nothing but its arguments and touches no service.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/startup.h"

namespace plat::boot {

struct CommandLine {
  Options options;
  bool help = false;
  bool version = false;
  std::string error;  // non-empty: the line cannot be used (exit status 2)
};

// Reads the arguments that follow the program's name.
CommandLine ParseCommandLine(std::span<const std::string_view> args);

// The text of --help.
std::string UsageText();

}  // namespace plat::boot
