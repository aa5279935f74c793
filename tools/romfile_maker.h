// Builds firmware files from their fields, including the broken forms that tests need.
// Used by the mkrom tool, the tests and the fuzzer's seeds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mkrom {

struct RomFields {
  std::vector<std::string> names;  // each at most 32 bytes; 32 bytes leave no NUL
  std::string version;             // at most 8 bytes; 8 bytes leave no NUL
  std::uint32_t pdFlag = 0;        // the whole PD-flag word
  std::uint32_t flushTime = 20;    // seconds
  std::uint32_t productId = 0x0107;  // the whole product-ID word
  std::vector<std::uint8_t> data;    // the firmware data

  // Deviations from a well-formed file. Unset fields take the values that fit.
  std::optional<std::uint32_t> magic;       // default kRomMagicNumber
  bool bigEndianMagic = false;              // magic stored most significant byte first
  std::optional<std::uint32_t> headerSize;  // default 36 + 32 x N (+ 4 per spare word)
  std::optional<std::uint32_t> dataSize;    // default data.size()
  std::optional<std::uint32_t> nameCount;   // default names.size()
  std::uint32_t spareWords = 0;             // zero words between the header and the data
  std::uint32_t extraBytes = 0;             // bytes after the data (0xEE each)
  std::optional<std::size_t> truncateTo;    // keep only this many bytes of the file
};

// The deterministic data pattern: byte i is (i * 131 + (i >> 8) + 7) mod 256.
std::vector<std::uint8_t> PatternData(std::size_t size);

// The file's bytes. Fails (nothing returned, *error set) for a name longer than 32
// bytes or a version longer than 8.
std::optional<std::vector<std::uint8_t>> Build(const RomFields& fields, std::string* error);

// Writes bytes to a file; false (and *error set) when it cannot.
bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes,
               std::string* error);

}  // namespace mkrom
