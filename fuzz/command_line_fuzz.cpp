// Feeds arbitrary bytes to the command-line parser as arguments separated by NUL bytes.
// Whatever the bytes: options or a message that names what is wrong, never a crash; a
// line that parses parses again to the same result.
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz/printer_link.h"
#include "shell/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> args;
  for (std::size_t start = 0; start <= all.size();) {
    const std::size_t end = std::min(all.find('\0', start), all.size());
    args.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  auto parsed = plat::boot::ParseCommandLine(args);
  if (!parsed) {
    fuzz::Require(!parsed.error().empty(), "a failure without a message");
    return 0;
  }
  auto again = plat::boot::ParseCommandLine(args);
  fuzz::Require(again && again->help == parsed->help && again->version == parsed->version, "not repeatable");
  return 0;
}
