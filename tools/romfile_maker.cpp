/*
 * Lays out a firmware file byte by byte: the magic word, then the header-size, data-size and
 * name-count words. Next come one fixed-width field per name, the version field, the PD-flag,
 * flush-time and product-ID words, and the spare zero words. Then the data, the 0xEE filler and an
 * optional cut follow. Each optional field of RomFields overrides the value Build would compute,
 * so a header can disagree with what follows it.
 */
#include "tools/romfile_maker.h"

#include <fstream>

#include "romfile/romfile.h"

namespace mkrom {
namespace {

// Low byte first: 0x12345678 is stored as 78 56 34 12.
void PutWord(std::vector<std::uint8_t>& out, std::uint32_t w) {
  for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(w >> (8 * i)));
}

// Pads with zero bytes up to width and cuts longer text at width.
void PutText(std::vector<std::uint8_t>& out, const std::string& text, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) out.push_back(i < text.size() ? std::uint8_t(text[i]) : 0);
}

}  // namespace

std::vector<std::uint8_t> PatternData(std::size_t size) {
  std::vector<std::uint8_t> data(size);
  // Computed in size_t, then cut to a byte. For i = 1 that gives 131 + 0 + 7 = 138. For i = 256 it
  // gives (33536 + 1 + 7) mod 256 = 8.
  for (std::size_t i = 0; i < size; ++i) data[i] = std::uint8_t(i * 131 + (i >> 8) + 7);
  return data;
}

std::optional<std::vector<std::uint8_t>> Build(const RomFields& f, std::string* error) {
  for (const auto& name : f.names) {
    if (name.size() > kRomNameFieldSize) {
      *error = "model name longer than 32 bytes: " + name;
      return std::nullopt;
    }
  }
  if (f.version.size() > kRomVersionFieldSize) {
    *error = "version longer than 8 bytes: " + f.version;
    return std::nullopt;
  }
  // n counts the names as given, whatever nameCount overrides.
  const auto n = std::uint32_t(f.names.size());
  std::vector<std::uint8_t> out;
  const std::uint32_t magic = f.magic.value_or(kRomMagicNumber);
  if (f.bigEndianMagic) {
    // Most significant byte first, the reverse of PutWord.
    for (int i = 3; i >= 0; --i) out.push_back(std::uint8_t(magic >> (8 * i)));
  } else {
    PutWord(out, magic);
  }
  // By default, with two names and no spare words, this is kRomFixedHeaderSize + 64.
  PutWord(out, f.headerSize.value_or(kRomFixedHeaderSize + kRomNameFieldSize * n + 4 * f.spareWords));
  PutWord(out, f.dataSize.value_or(std::uint32_t(f.data.size())));
  PutWord(out, f.nameCount.value_or(n));
  for (const auto& name : f.names) PutText(out, name, kRomNameFieldSize);
  PutText(out, f.version, kRomVersionFieldSize);
  PutWord(out, f.pdFlag);
  PutWord(out, f.flushTime);
  PutWord(out, f.productId);
  // Each spare word adds 4 zero bytes, matching the 4 per word counted in the default header size.
  for (std::uint32_t i = 0; i < f.spareWords; ++i) PutWord(out, 0);
  out.insert(out.end(), f.data.begin(), f.data.end());
  out.insert(out.end(), f.extraBytes, std::uint8_t(0xEE));
  // A size at or above the length leaves the file whole, and a size of zero empties it.
  if (f.truncateTo && *f.truncateTo < out.size()) out.resize(*f.truncateTo);
  return out;
}

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes,
               std::string* error) {
  // trunc replaces any existing file at the path.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  file.close();
  // Checked after close, so a failure to open, write or flush is caught here.
  if (!file) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace mkrom
