/*
 * Hands the string lists, then the main dialog template, to the platform.
 */
#include "resources/resource_file.h"

namespace flushutil::resources {

void OpenApplicationFile() {
  AddStringLists();
  AddMainDialog();
}

}  // namespace flushutil::resources
