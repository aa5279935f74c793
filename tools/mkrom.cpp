// mkrom: writes a firmware file from its fields. See --help.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "tools/romfile_maker.h"

namespace {

// The text that --help prints before exiting 0.
constexpr const char* kHelp = R"(usage: mkrom [options] OUTPUT
Writes a firmware file: a header of little-endian 32-bit words, then the data.

Fields:
  --name TEXT          a model name (repeat for each; at most 32 bytes; 32 leave no NUL)
  --version TEXT       the firmware version (at most 8 bytes; 8 leave no NUL)
  --pd-flag N          the whole PD-flag word (default 0; only its low byte counts)
  --flush-time N       the rewrite's duration in seconds (default 20)
  --product-id N       the whole product-ID word (default 0x0107; low 16 bits count)
  --data FILE          the firmware data: the bytes of FILE
  --data-size N        the firmware data: N bytes of the pattern
                       byte i = (i * 131 + (i >> 8) + 7) mod 256   (default 0)

Broken forms, for tests:
  --magic N            the magic-number word (default 9365)
  --magic-big-endian   store the magic number most significant byte first
  --header-size N      the header-size word (default 36 + 32 x names + 4 x spare words)
  --data-size-word N   the data-size word (default: the data's length)
  --name-count N       the name-count word (default: the number of --name)
  --spare-words N      N zero words between the header's last field and the data
  --extra-bytes N      N bytes 0xEE after the data
  --truncate N         keep only the first N bytes of the file

Numbers are decimal or 0x-prefixed hexadecimal.
Exit status: 0 written; 2 bad arguments or the file cannot be written.)";

// Uses strtoull with base 0, so a leading 0 also means octal: "010" reads as 8. It rejects empty
// text and trailing junk ("12x" leaves end at 'x'). It also rejects overflow and a leading minus,
// which strtoull would wrap ("-1" gives 2^64 - 1).
bool ParseNumber(std::string_view text, unsigned long long* out) {
  if (text.empty()) return false;
  // strtoull needs a NUL-terminated string, which a string_view does not guarantee.
  std::string s(text);
  char* end = nullptr;
  // errno is cleared first so that only an ERANGE from this call is seen.
  errno = 0;
  *out = std::strtoull(s.c_str(), &end, 0);
  return errno == 0 && end && *end == '\0' && s[0] != '-';
}

// Reports on stderr and gives exit status 2, which main returns directly.
int Usage(const std::string& message) {
  std::fprintf(stderr, "mkrom: %s (see --help)\n", message.c_str());
  return 2;
}

}  // namespace

// Parses the arguments left to right. A repeated option overrides the earlier one, except --name,
// which accumulates.
int main(int argc, char** argv) {
  mkrom::RomFields fields;
  std::string output;
  std::string dataFile;
  // Used only when no --data is given; --data wins over --data-size whatever their order.
  unsigned long long dataSize = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // An error in an earlier argument returns before --help is reached.
    if (arg == "--help") {
      std::puts(kHelp);
      return 0;
    }
    // The only option without a value, so it is checked before the generic "--option VALUE" form.
    if (arg == "--magic-big-endian") {
      fields.bigEndianMagic = true;
      continue;
    }
    // Every other argument starting with "--" takes the next argument as its value, even if that
    // too starts with "--".
    if (arg.starts_with("--")) {
      if (i + 1 >= argc) return Usage("missing value for " + std::string(arg));
      const std::string value = argv[++i];
      if (arg == "--name") {
        fields.names.push_back(value);
      } else if (arg == "--version") {
        fields.version = value;
      } else if (arg == "--data") {
        dataFile = value;
      } else {
        // The remaining options are numeric. The value is parsed before the name is checked, so an
        // unknown option with a non-number value reports "not a number".
        unsigned long long n = 0;
        if (!ParseNumber(value, &n)) return Usage("not a number: " + value);
        // word: the value fits a 32-bit header word. --data-size and --truncate are handled before
        // this test, so they may exceed it.
        const bool word = n <= 0xFFFFFFFFull;
        if (arg == "--data-size") {
          dataSize = n;
          // Caps the pattern at 2^31 bytes; exactly 2^31 is still accepted.
          if (n > (1ull << 31)) return Usage("data size too large");
        } else if (arg == "--truncate") {
          // Any size is accepted; Build cuts the file only when this size is below the file's
          // length.
          fields.truncateTo = std::size_t(n);
        } else if (!word) {
          return Usage("value does not fit 32 bits: " + value);
        } else if (arg == "--pd-flag") {
          fields.pdFlag = std::uint32_t(n);
        } else if (arg == "--flush-time") {
          fields.flushTime = std::uint32_t(n);
        } else if (arg == "--product-id") {
          fields.productId = std::uint32_t(n);
        } else if (arg == "--magic") {
          fields.magic = std::uint32_t(n);
        } else if (arg == "--header-size") {
          fields.headerSize = std::uint32_t(n);
        } else if (arg == "--data-size-word") {
          fields.dataSize = std::uint32_t(n);
        } else if (arg == "--name-count") {
          fields.nameCount = std::uint32_t(n);
        } else if (arg == "--spare-words") {
          fields.spareWords = std::uint32_t(n);
        } else if (arg == "--extra-bytes") {
          fields.extraBytes = std::uint32_t(n);
        } else {
          // Reached only when the value parsed as a number.
          return Usage("unknown option " + std::string(arg));
        }
      }
      continue;
    }
    // A bare argument is the output path; a second one is an error.
    if (!output.empty()) return Usage("more than one output file");
    output = arg;
  }
  if (output.empty()) return Usage("no output file");
  // A --data file replaces the pattern entirely, and --data-size is then ignored.
  if (!dataFile.empty()) {
    std::ifstream in(dataFile, std::ios::binary);
    if (!in) return Usage("cannot read " + dataFile);
    // Reads the whole file as raw bytes; istreambuf_iterator does not skip whitespace.
    fields.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } else {
    // With neither --data nor --data-size, the data is empty.
    fields.data = mkrom::PatternData(std::size_t(dataSize));
  }
  std::string error;
  // Build fails only on an over-long name or version. Its message goes through Usage, so the exit
  // is 2 with the --help hint.
  auto bytes = mkrom::Build(fields, &error);
  if (!bytes) return Usage(error);
  // A write failure is printed without the --help hint.
  if (!mkrom::WriteFile(output, *bytes, &error)) {
    std::fprintf(stderr, "mkrom: %s\n", error.c_str());
    return 2;
  }
  return 0;
}
