// The program's resource file: the main dialog's template (-17001) and every string list
// the user reads. They are the program's own facts, handed to the Resource Manager and the
// Dialog Manager at start-up, as the application's resource file was opened with it.
#pragma once

namespace flushutil::resources {

// Hands every resource to the platform's managers. Calling it again changes nothing.
void OpenApplicationFile();

// Its two parts: the string lists (resources/string_lists.cpp) and the main dialog's
// template (resources/main_dialog.cpp).
void AddStringLists();
void AddMainDialog();

}  // namespace flushutil::resources
