// The second text of a stop alert: the cause of the failure and what a person at the
// program (in its window or its terminal, not at a command line) can do next.
#pragma once

#include <string>

#include "platform/startup.h"
#include "shell/advice.h"

namespace plat::boot {

// `advice` is what the shell says of the same failure on stderr (AdviceFor). Its cause is
// shown by the rule for outside text; a next step that names command-line options is worded
// again for a person at the window. The result is empty when neither is known.
std::string ExplainStopAlert(const LastStopAlert& alert, const Advice& advice);

}  // namespace plat::boot
