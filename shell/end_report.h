// How a run that reached the system ends for the person and the script: the exit event's
// fields, the lines on stderr (the stop alert, its cause and next step, another copy, a
// skip's reason, a signal) and, with --json, the one JSON object on stdout.
#pragma once

#include <cstdio>
#include <string_view>

#include "platform/startup.h"

namespace plat::boot {

// Whether the options name the firmware file itself (--firmware, --bundle NAME.dat).
bool NamesTheFile(const Options& options);

// Called once the dialog is gone (for every user interface), before the exit event is
// written: `status` and `outcome` are the run's.
void ReportEnd(const Options& options, int status, std::string_view outcome, std::FILE* out,
               std::FILE* err);

}  // namespace plat::boot
