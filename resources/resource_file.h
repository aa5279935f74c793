// The program's resource file: the main dialog's template (-17001) and every string list
// the user reads. They are the program's own facts, handed to the Resource Manager and the
// Dialog Manager at start-up, as the application's resource file was opened with it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/mactypes.h"

namespace flushutil::resources {

// Hands every resource to the platform's managers. Calling it again changes nothing.
void OpenApplicationFile();

// Its two parts: the string lists (resources/string_lists.cpp) and the main dialog's
// template (resources/main_dialog.cpp).
void AddStringLists();
void AddMainDialog();

// One line of a string list, in the user's language.
struct ListedLine {
  SInt16 list;
  SInt16 index;  // from 1
  std::string text;
};
// Every line of every string list, list by list.
std::vector<ListedLine> StringListLines();

// Where the system keeps the texts: a line in a Pascal string, a joined text (the
// instructions, the closing text) in a buffer of 1024 bytes with its terminating NUL.
inline constexpr std::size_t kMaxLineBytes = 255;
inline constexpr std::size_t kMaxJoinedBytes = 1023;

// A text of the user's language that does not fit where the system keeps it: a line
// (index from 1) or the text the dialog joins from a list's lines (index 0).
struct TooLong {
  SInt16 list;
  SInt16 index;
  std::size_t bytes;
  std::size_t limit;
};
// Every line and joined text too long to be kept whole; none in a language that fits.
std::vector<TooLong> TextsTooLong();

}  // namespace flushutil::resources
