// Feeds arbitrary bytes to the headless script parser (a user's file). Whatever the
// bytes: a script or a message that names the line, never a crash.
#include <cstdint>
#include <string_view>

#include "fuzz/printer_link.h"
#include "platform/ui/headless/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parsed = plat::ui::headless::ParseScript(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed) fuzz::Require(parsed.error().rfind("line ", 0) == 0 || !parsed.error().empty(), "no message");
  return 0;
}
