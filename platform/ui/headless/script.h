// The headless backend's script: the user's actions, one per line (docs/script.md).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mactypes.h"
#include "platform/result.h"
#include "platform/ui/ui.h"

namespace plat::ui::headless {

enum class ActionKind {
  kClick,       // click item `item`
  kClose,       // click the close box
  kDrag,        // drag the title bar by (dh, dv)
  kKey,         // press the key `key` (a character code)
  kAlert,       // answer the next alert with `answer` (1 OK, 2 Cancel)
  kWaitTicks,   // let `ticks` ticks pass
  kWaitActive,  // wait until item `item` is visible and active
  kRename,      // rename the file `from` to `to`, replacing `to`
};

struct Action {
  ActionKind kind = ActionKind::kClick;
  int line = 0;  // where it stands in the script, for messages
  int item = 0;
  int dh = 0;
  int dv = 0;
  UInt8 key = 0;
  SInt16 answer = 1;
  UInt32 ticks = 0;
  std::string from;
  std::string to;
};

struct Script {
  std::vector<Action> actions;
  // The `choose` lines: answers to open-file dialogs, in their order.
  std::vector<FileChoice> choices;
};

// Parses a script. A failure says "line N: what is wrong".
Result<Script> ParseScript(std::string_view text);
// Reads and parses the script file; a failure names the file. `rename` renames real files
// and exists for tests of a firmware file that changes while open: a script holding one is
// refused unless the printers are simulated (`simulated`).
Result<Script> LoadScript(const std::string& path, bool simulated);

}  // namespace plat::ui::headless
