// Loading the firmware file's header into the record: the worked layout byte for byte,
// and which files load or are refused.
#include <cstring>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "core/result_codes.h"
#include "platform/cf_bundle.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "romfile/romfile.h"
#include "tests/platform/files/temp_folder.h"
#include "tools/romfile_maker.h"

namespace {

// A bundle in a temporary folder, with the firmware file beside it.
class FirmwareFolder : public ::testing::Test {
 protected:
  // The bundle path is set to a file in tmp_, so GetRomData looks for the firmware file in tmp_'s
  // folder.
  void SetUp() override {
    tmp_.Write("flushutil", {0x7F, 'E', 'L', 'F'});
    ASSERT_TRUE(plat::files::SetBundlePath(tmp_ / "flushutil"));
    rec_.reset(new UT_REC{});
  }
  // Restores the bundle path so later tests search beside the running executable again.
  void TearDown() override { plat::files::UseRunningExecutable(); }

  // Loads `bytes` as update.dat into a fresh record; checks that nothing is left open
  // or allocated, whatever the result.
  UInt32 Load(const std::vector<std::uint8_t>& bytes) {
    tmp_.Write("update.dat", bytes);
    // A fresh zeroed record for each load, so no field from an earlier case is left over; the
    // empty third name slot in the worked layout relies on it.
    rec_.reset(new UT_REC{});
    // Counting live blocks before and after shows that a refused file frees its header buffer just
    // as a loaded one does.
    const long blocks = plat::memory::LiveBlocks();
    const UInt32 result = GetRomData(rec_.get());
    EXPECT_EQ(plat::files::OpenFileCount(), 0);
    EXPECT_EQ(plat::memory::LiveBlocks(), blocks);
    return result;
  }

  TempFolder tmp_;
  std::unique_ptr<UT_REC> rec_;
};

std::vector<std::uint8_t> Hex(std::initializer_list<unsigned> bytes) {
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

void Append(std::vector<std::uint8_t>& v, const std::vector<std::uint8_t>& more) {
  v.insert(v.end(), more.begin(), more.end());
}

TEST_F(FirmwareFolder, TheWorkedLayoutLoadsWithItsFieldValues) {
  // The first four little-endian words: magic 9365, header size 100, data size 126976 and a name
  // count of 2.
  std::vector<std::uint8_t> file = Hex({0x95, 0x24, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00,
                                        0x00, 0xF0, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00});
  Append(file, Hex({0x4D, 0x6F, 0x64, 0x65, 0x6C, 0x41}));
  // Name slots are 32 bytes from offset 0x10, so the second name starts at 0x30 and the version at
  // 0x50.
  file.resize(0x30, 0);
  Append(file, Hex({0x4D, 0x6F, 0x64, 0x65, 0x6C, 0x42}));
  file.resize(0x50, 0);
  // An 8-byte version, then the PD-flag word, the flush time and the product-ID word, ending the
  // header at 0x64 = 100 = 36 + 32 x 2.
  Append(file, Hex({0x31, 0x2E, 0x32, 0x30, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
                    0x78, 0x00, 0x00, 0x00, 0x07, 0x01, 0x00, 0x00}));
  ASSERT_EQ(file.size(), 0x64u);
  // 127076 = 100 header bytes + 126976 data bytes; the header size plus the data size must equal
  // the file's length.
  file.resize(127076, 0x5A);

  ASSERT_EQ(Load(file), 0u);
  const UT_REC& r = *rec_;
  EXPECT_EQ(r.romFileSize, 127076u);
  EXPECT_EQ(r.romInfoSize, 100u);
  EXPECT_EQ(r.romDataSize, 126976u);
  EXPECT_EQ(Text(r.printerNames[0]), "ModelA");
  EXPECT_EQ(Text(r.printerNames[1]), "ModelB");
  // Only two names are given, so the third slot stays empty.
  EXPECT_EQ(r.printerNames[2][0], 0);
  EXPECT_EQ(Text(r.romVersion), "1.20");
  EXPECT_EQ(r.PDflag, 1);
  EXPECT_EQ(r.flushTime, 120u);
  EXPECT_EQ(r.romProductID, 0x0107);
  EXPECT_EQ(Text(r.romFileSpec.name), "update.dat");
  // romFileSpec names the file that was loaded, in the folder holding the bundle.
  EXPECT_EQ(r.romFileSpec.parID, *plat::files::FolderID(tmp_.path()));
}

// A loadable file with the given number of names and pattern bytes; its header is 36 + 32 x names
// bytes, so two names and 1000 bytes make a 1100-byte file.
mkrom::RomFields Fields(std::size_t names, std::size_t dataSize) {
  mkrom::RomFields f;
  for (std::size_t i = 0; i < names; ++i) f.names.push_back("Model " + std::to_string(i));
  f.version = "2.05";
  f.pdFlag = 0;
  f.flushTime = 45;
  f.productId = 0x0107;
  f.data = mkrom::PatternData(dataSize);
  return f;
}

// expected is GetRomData's result; check runs only when that is 0.
struct LoadCase {
  const char* what;
  std::function<void(mkrom::RomFields&)> change;
  UInt32 expected;
  std::function<void(const UT_REC&)> check;  // for the files that load
};

TEST_F(FirmwareFolder, AcceptsAndRefusesByTheHeaderRelations) {
  // Among these cases the product-ID word keeps only its low 16 bits as a signed value (0x8001
  // becomes -32767), and the PD-flag word only its low byte.
  const LoadCase cases[] = {
      {"two names, data", [](auto&) {}, 0,
       [](const UT_REC& r) {
         EXPECT_EQ(Text(r.printerNames[1]), "Model 1");
         EXPECT_EQ(Text(r.romVersion), "2.05");
         EXPECT_EQ(r.flushTime, 45u);
         EXPECT_EQ(r.romInfoSize, 100u);
         EXPECT_EQ(r.romDataSize, 1000u);
       }},
      {"two names, no data", [](auto& f) { f.data.clear(); }, 0,
       [](const UT_REC& r) { EXPECT_EQ(r.romFileSize, 100u); }},
      {"smallest file: 69 bytes", [](auto& f) { f = Fields(1, 1); }, 0,
       [](const UT_REC& r) {
         // One name gives a 68-byte header, plus 1 data byte: 69 bytes, one more than the size
         // OpenRomFile refuses.
         EXPECT_EQ(r.romFileSize, 69u);
         EXPECT_EQ(r.romInfoSize, 68u);
       }},
      {"68 bytes: too short to open", [](auto& f) { f = Fields(1, 0); }, kErrRomFileOpen, {}},
      {"magic stored big-endian", [](auto& f) { f.bigEndianMagic = true; }, kErrRomFileData, {}},
      {"magic one off", [](auto& f) { f.magic = 9366; }, kErrRomFileData, {}},
      {"no names, header of 36",
       [](auto& f) {
         // 36 header bytes with no names and 100 data bytes: long enough to open, so the refusal
         // comes from the header check.
         f = Fields(0, 100);
         f.version = "1";
       },
       kErrRomFileData, {}},
      {"one spare header word", [](auto& f) { f.spareWords = 1; }, kErrRomFileData, {}},
      {"one byte more than header and data", [](auto& f) { f.extraBytes = 1; },
       kErrRomFileData, {}},
      {"data size one short", [](auto& f) { f.dataSize = 999; }, kErrRomFileData, {}},
      {"count says three, header holds two", [](auto& f) { f.nameCount = 3; },
       kErrRomFileData, {}},
      {"count says one, header holds two", [](auto& f) { f.nameCount = 1; },
       kErrRomFileData, {}},
      // 36 + 32 x 0x08000002 wraps to 100 in 32 bits: the count must not be trusted.
      {"count wrapping to the header size", [](auto& f) { f.nameCount = 0x08000002; },
       kErrRomFileData, {}},
      // Header and data sizes whose sum wraps to the file's length: nothing is allocated
      // for a header larger than the file.
      {"header larger than the file",
       [](auto& f) {
         // 0xFFFFFF64 is 2^32 - 156 and the data size is 1100 + 156, so the sum wraps to exactly
         // 1100.
         f.headerSize = 0xFFFFFF64;
         f.dataSize = 1100 + 0x9C;
       },
       kErrRomFileData, {}},
      {"header size not 36 + 32 x N",
       [](auto& f) {
         // 104 + 996 still adds up to 1100, but 104 - 36 = 68 is not a multiple of 32.
         f.headerSize = 104;
         f.dataSize = 996;
       },
       kErrRomFileData, {}},
      {"product-ID word 0x00010107", [](auto& f) { f.productId = 0x00010107; }, 0,
       [](const UT_REC& r) { EXPECT_EQ(r.romProductID, 0x0107); }},
      {"product ID 0x8001 held as negative", [](auto& f) { f.productId = 0x8001; }, 0,
       [](const UT_REC& r) { EXPECT_EQ(r.romProductID, SInt16(-32767)); }},
      {"PD-flag word 0x00000100", [](auto& f) { f.pdFlag = 0x100; }, 0,
       [](const UT_REC& r) { EXPECT_EQ(r.PDflag, 0); }},
      {"PD-flag word 0x00000101", [](auto& f) { f.pdFlag = 0x101; }, 0,
       [](const UT_REC& r) { EXPECT_EQ(r.PDflag, 1); }},
      {"name of 32 characters, no NUL",
       [](auto& f) { f.names[0] = std::string(32, 'N'); }, 0,
       [](const UT_REC& r) {
         // A name filling all 32 bytes has no terminator, yet the next slot is still read from its
         // own offset.
         EXPECT_EQ(Text(r.printerNames[0]), std::string(32, 'N'));
         EXPECT_EQ(Text(r.printerNames[1]), "Model 1");
       }},
      {"version of 8 characters, no NUL", [](auto& f) { f.version = "12345678"; }, 0,
       [](const UT_REC& r) {
         // The same holds for an 8-byte version; the flush time after it is still read in place.
         EXPECT_EQ(Text(r.romVersion), "12345678");
         EXPECT_EQ(r.flushTime, 45u);
       }},
      {"truncated before the data ends", [](auto& f) { f.truncateTo = 600; },
       kErrRomFileData, {}},
  };
  // Every case starts from the same two-name, 1000-byte file and changes one thing, so the result
  // comes from that change alone.
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.what);
    mkrom::RomFields f = Fields(2, 1000);
    c.change(f);
    std::string error;
    auto bytes = mkrom::Build(f, &error);
    ASSERT_TRUE(bytes) << error;
    EXPECT_EQ(Load(*bytes), c.expected);
    if (c.expected == 0 && c.check) c.check(*rec_);
  }
}

TEST_F(FirmwareFolder, MoreThanTenNamesKeepTenAndTheFieldsAfterThem) {
  // Twelve names make a 420-byte header; only the first kPrinterNameSlots names are kept, and the
  // version and words after all twelve are still found.
  mkrom::RomFields f = Fields(12, 10);
  f.version = "9.9";
  f.flushTime = 77;
  f.productId = 0x0abc;
  f.pdFlag = 1;
  std::string error;
  auto bytes = mkrom::Build(f, &error);
  ASSERT_TRUE(bytes);
  ASSERT_EQ(Load(*bytes), 0u);
  for (int i = 0; i < kPrinterNameSlots; ++i) {
    EXPECT_EQ(Text(rec_->printerNames[i]), "Model " + std::to_string(i));
  }
  EXPECT_EQ(rec_->romInfoSize, 36u + 32u * 12u);
  EXPECT_EQ(Text(rec_->romVersion), "9.9");
  EXPECT_EQ(rec_->flushTime, 77u);
  EXPECT_EQ(rec_->romProductID, 0x0abc);
  EXPECT_EQ(rec_->PDflag, 1);
}

// The header has 9 + 8 x N words: 4094 names give 32761 words, whose last index 32760 fits in
// 32767, while 4095 names give 32769, past it.
TEST_F(FirmwareFolder, NameCountsBeyondTheReadersWordIndexAreRefused) {
  // The readers address words with a signed 16-bit index: 4094 names still fit.
  for (const auto& [names, expected] : {std::pair<std::size_t, UInt32>{4094, 0},
                                        {4095, kErrRomFileData}}) {
    std::string error;
    auto bytes = mkrom::Build(Fields(names, 1), &error);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(Load(*bytes), expected) << names;
    // The flush time lies after all the names, so reading it shows the highest word index was
    // reached.
    if (expected == 0) {
      EXPECT_EQ(rec_->flushTime, 45u);
    }
  }
}

TEST(FieldReaders, ReadOnlyTheirOwnFieldAndFillNothingFromANullBlock) {
  // Two words and a text field that runs to the block's end without a NUL.
  alignas(4) unsigned char block[16] = {0x95, 0x24, 0, 0, 0x01, 0x02, 0x03, 0x04,
                                        'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};
  // The index argument picks the word where a reader starts; words are read little-endian, as 0x95
  // 0x24 giving 9365 shows.
  const auto* words = reinterpret_cast<const UInt32*>(block);
  UInt32 value = 1;
  EXPECT_EQ(GetMagicNumber(words, &value, 0), 0u);
  EXPECT_EQ(value, 9365u);
  // Word 1 read whole: bytes 01 02 03 04 give 0x04030201.
  GetFlushTime(words, &value, 1);
  EXPECT_EQ(value, 0x04030201u);
  SInt16 product = 0;
  // The product ID takes only the low 16 bits of that word, and the PD flag only its low byte.
  GetProductID(words, &product, 1);
  EXPECT_EQ(product, 0x0201);
  UInt8 flag = 0;
  GetPDflag(words, &flag, 1);
  EXPECT_EQ(flag, 0x01);
  Str255 text;
  // The version reads the 8 bytes from word 2 to the block's end with no NUL and stops there.
  GetROMVersion(words, text, 2);
  EXPECT_EQ(Text(text), "ABCDEFGH");

  // The four size and count readers, given a null block, return 0 and clear their output.
  for (auto reader : {GetMagicNumber, GetROMInfoSize, GetROMDataSize, GetPrinterNameCnt}) {
    value = 7;
    EXPECT_EQ(reader(nullptr, &value, 0), 0u);
    EXPECT_EQ(value, 0u);
  }
  value = 7;
  flag = 7;
  product = 7;
  text[0] = 3;
  // The other readers, given a null block, leave their output as it was, which the preset 7s and
  // length 3 show.
  GetFlushTime(nullptr, &value, 0);
  GetPDflag(nullptr, &flag, 0);
  GetProductID(nullptr, &product, 0);
  GetROMVersion(nullptr, text, 0);
  GetPrinterName(nullptr, text, 0);
  EXPECT_EQ(value, 7u);
  EXPECT_EQ(flag, 7);
  EXPECT_EQ(product, 7);
  EXPECT_EQ(text[0], 3);
}

}  // namespace
