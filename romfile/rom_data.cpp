// Loading the firmware file's header: the sizes are validated first, then the whole
// header is read in one block and its fields are taken into the record.
#include <bit>
#include <cstring>
#include <string>

#include "core/result_codes.h"
#include "platform/memory.h"
#include "platform/run_end.h"
#include "platform/text/outside_text.h"
#include "platform/text/translate.h"
#include "romfile/romfile.h"
#include "toolbox/endian.h"
#include "toolbox/kstr.h"

namespace {

// The header's words are little-endian on any host.
UInt32 FromFileOrder(UInt32 word) {
  if constexpr (std::endian::native == std::endian::big) return SwapEndian_DW(word);
  return word;
}

// The word at `index`, in host order; the block is taken as bytes so that it needs no
// particular alignment.
UInt32 WordAt(const UInt32* block, SInt16 index) {
  UInt32 word;
  std::memcpy(&word, reinterpret_cast<const unsigned char*>(block) + 4 * index, 4);
  return FromFileOrder(word);
}

// A text field of `width` bytes: up to its first NUL, or the whole field without one.
void TextAt(const UInt32* block, SInt16 index, std::size_t width, StringPtr out) {
  char text[kRomNameFieldSize + 1] = {};
  std::memcpy(text, reinterpret_cast<const unsigned char*>(block) + 4 * index, width);
  KStr::kCToPStr(out, text);
}

// Reads one word at `offset`; false, and the word 0, when the read fails or comes short.
// `failed` (when given) is set when the read itself failed, whose cause the File Manager
// has noted with its errno.
bool ReadWord(SInt16 refNum, SInt32 offset, UInt32* word, bool* failed = nullptr) {
  SInt32 position = 0;
  SInt32 count = 4;
  *word = 0;
  kFile_Seek(refNum, offset, 1, &position);
  const UInt32 read = ReadRomFile(refNum, &count, word);
  if (failed) *failed = read != 0;
  if (read != 0 || count != 4) {
    *word = 0;  // a short read leaves no part of a word behind
    return false;
  }
  *word = FromFileOrder(*word);
  return true;
}

// The readers take a 16-bit word index: the last field of a header with more names
// than this lies beyond what they can address, so such a file is refused.
constexpr UInt32 kMaxNameCount = (32767 - 8) / 8;

// Refuses the file: notes which check failed, in a person's words, as the cause the
// platform shows after the alert (none for a read that failed: the File Manager noted its
// errno); frees what was taken.
UInt32 Fail(const UT_REC* rec, SInt16 refNum, Ptr block, const std::string& why) {
  if (!why.empty())
    // TRANSLATORS: the firmware file's name, then what is wrong with it.
    plat::run_end::NoteCause(plat::text::Format(
        _("%s: %s"), plat::text::EscapeOutsideText(KStr::kPToString(rec->romFileSpec.name)).c_str(),
        why.c_str()));
  if (block) DisposePtr(block);
  CloseRomFile(refNum);
  return kErrRomFileData;
}

std::string Hex(UInt32 word) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out = "0x";
  for (int shift = 28; shift >= 0; shift -= 4) out.push_back(kDigits[(word >> shift) & 0xF]);
  return out;
}

using Count = unsigned long long;

}  // namespace

UInt32 GetMagicNumber(const UInt32* block, UInt32* value, SInt16 index) {
  *value = block ? WordAt(block, index) : 0;
  return 0;
}

UInt32 GetROMInfoSize(const UInt32* block, UInt32* value, SInt16 index) {
  *value = block ? WordAt(block, index) : 0;
  return 0;
}

UInt32 GetROMDataSize(const UInt32* block, UInt32* value, SInt16 index) {
  *value = block ? WordAt(block, index) : 0;
  return 0;
}

UInt32 GetPrinterNameCnt(const UInt32* block, UInt32* value, SInt16 index) {
  *value = block ? WordAt(block, index) : 0;
  return 0;
}

UInt32 GetPrinterName(const UInt32* block, StringPtr name, SInt16 index) {
  if (block) TextAt(block, index, kRomNameFieldSize, name);
  return 0;
}

UInt32 GetROMVersion(const UInt32* block, StringPtr version, SInt16 index) {
  if (block) TextAt(block, index, kRomVersionFieldSize, version);
  return 0;
}

UInt32 GetPDflag(const UInt32* block, UInt8* flag, SInt16 index) {
  if (block) *flag = UInt8(WordAt(block, index) & 0xFF);
  return 0;
}

UInt32 GetFlushTime(const UInt32* block, UInt32* seconds, SInt16 index) {
  if (block) *seconds = WordAt(block, index);
  return 0;
}

UInt32 GetProductID(const UInt32* block, SInt16* productID, SInt16 index) {
  if (block) *productID = SInt16(UInt16(WordAt(block, index) & 0xFFFF));
  return 0;
}

UInt32 GetRomData(UT_REC* rec) {
  SInt16 refNum = 0;
  if (UInt32 err = OpenRomFile(rec, &refNum); err != 0) return err;

  // A failed read leaves the word 0, which is not the magic number.
  UInt32 magic = 0;
  bool readFailed = false;
  if (!ReadWord(refNum, 0, &magic, &readFailed))
    return Fail(rec, refNum, nullptr, readFailed ? "" : _("its first bytes cannot be read"));
  if (magic != kRomMagicNumber)
    return Fail(rec, refNum, nullptr,
                plat::text::Format(_("not a firmware file: its magic number is %s, not %s"),
                                   Hex(magic).c_str(), Hex(kRomMagicNumber).c_str()));
  UInt32 infoSize = 0;
  UInt32 dataSize = 0;
  if (!ReadWord(refNum, 4, &infoSize, &readFailed) || !ReadWord(refNum, 8, &dataSize, &readFailed)) {
    return Fail(rec, refNum, nullptr, readFailed ? "" : _("its header's sizes cannot be read"));
  }
  if (rec->romFileSize != infoSize + dataSize) {
    const UInt64 expected = UInt64(infoSize) + dataSize;
    return Fail(rec, refNum, nullptr,
                plat::text::Format(
                    expected > rec->romFileSize
                        ? _("cut short: its header gives %llu bytes of header and %llu bytes of "
                            "data, %llu bytes in all, but the file has %llu bytes")
                        : _("its header gives %llu bytes of header and %llu bytes of data, %llu "
                            "bytes in all, but the file has %llu bytes"),
                    Count(infoSize), Count(dataSize), Count(expected), Count(rec->romFileSize)));
  }
  // The header must be 36 + 32 x N bytes with N at least 1 and lie inside the file (the
  // sum above is taken modulo 2^32): checked before anything is allocated or read.
  if (infoSize > rec->romFileSize || infoSize < kRomFixedHeaderSize + kRomNameFieldSize ||
      (infoSize - kRomFixedHeaderSize) % kRomNameFieldSize != 0) {
    return Fail(rec, refNum, nullptr,
                plat::text::Format(
                    _("its header size of %llu bytes is not %llu bytes and %llu for each printer "
                      "name"),
                    Count(infoSize), Count(kRomFixedHeaderSize), Count(kRomNameFieldSize)));
  }

  Ptr block = NewPtrClear(Size(infoSize));
  if (!block)
    return Fail(rec, refNum, nullptr,
                plat::text::Format(_("no memory for its header of %llu bytes"), Count(infoSize)));
  SInt32 position = 0;
  SInt32 count = SInt32(infoSize);
  kFile_Seek(refNum, 0, 1, &position);
  if (const UInt32 read = ReadRomFile(refNum, &count, block); read != 0 || UInt32(count) != infoSize) {
    return Fail(rec, refNum, block,
                read != 0 ? std::string()
                          : plat::text::Format(_("cut short: its header of %llu bytes cannot be read whole"),
                                               Count(infoSize)));
  }
  const auto* words = reinterpret_cast<const UInt32*>(block);

  // The count must agree with the header size before any name or later field is taken,
  // so that every field read lies inside the block.
  UInt32 nameCount = 0;
  GetPrinterNameCnt(words, &nameCount, 3);
  if (nameCount == 0 || nameCount > kMaxNameCount ||
      UInt64(kRomFixedHeaderSize) + UInt64(kRomNameFieldSize) * nameCount != infoSize) {
    return Fail(rec, refNum, block,
                plat::text::Format(_("its header names %llu printers, which does not agree with "
                                     "its header size of %llu bytes"),
                                   Count(nameCount), Count(infoSize)));
  }

  GetMagicNumber(words, &magic, 0);
  GetROMInfoSize(words, &rec->romInfoSize, 1);
  GetROMDataSize(words, &rec->romDataSize, 2);
  // Only ten names have a slot; the others are skipped (nothing reads the names).
  for (UInt32 i = 0; i < nameCount && i < UInt32(kPrinterNameSlots); ++i) {
    GetPrinterName(words, rec->printerNames[i], SInt16(4 + 8 * i));
  }
  const SInt32 v = SInt32(4 + 8 * nameCount);
  GetROMVersion(words, rec->romVersion, SInt16(v));
  GetPDflag(words, &rec->PDflag, SInt16(v + 2));
  GetFlushTime(words, &rec->flushTime, SInt16(v + 3));
  GetProductID(words, &rec->romProductID, SInt16(v + 4));

  DisposePtr(block);
  CloseRomFile(refNum);

  if (magic != kRomMagicNumber || rec->romFileSize != rec->romInfoSize + rec->romDataSize ||
      kRomFixedHeaderSize + kRomNameFieldSize * nameCount != rec->romInfoSize) {
    return kErrRomFileData;
  }
  return 0;
}
