// Finding the firmware file beside the bundle, and the file operations of the loader
// and the transfer.
#include <cstring>

#include <gtest/gtest.h>

#include "core/result_codes.h"
#include "platform/cf_bundle.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/navigation.h"
#include "romfile/romfile.h"
#include "tests/platform/files/temp_folder.h"
#include "tools/romfile_maker.h"

namespace {

// Two names and 500 data bytes: a 600-byte file that loads.
std::vector<std::uint8_t> GoodFile() {
  mkrom::RomFields f;
  f.names = {"Model A1", "Model A2"};
  f.version = "1.10";
  f.data = mkrom::PatternData(500);
  std::string error;
  return *mkrom::Build(f, &error);
}

SInt32 IdOf(const std::string& path) { return *plat::files::FolderID(path); }

class BesideTheBundle : public ::testing::Test {
 protected:
  // Restores the bundle path; a nonzero open count would mean a case left the firmware file open.
  void TearDown() override {
    plat::files::UseRunningExecutable();
    EXPECT_EQ(plat::files::OpenFileCount(), 0);
  }
  TempFolder tmp_;
};

struct LocateCase {
  const char* what;
  // Every entry, the bundle included, is written with GoodFile's bytes.
  std::vector<std::string> files;    // good firmware files (relative paths)
  std::vector<std::string> folders;  // folders
  std::string bundle = "app";        // the bundle's name in the folder
  UInt32 expected;
  std::string found;  // the name romFileSpec holds on success
};

TEST_F(BesideTheBundle, FindsTheOneEntryEndingInDat) {
  // 64 characters is longer than an FSSpec name can hold, so the file is found but cannot be
  // opened.
  const std::string longName = std::string(60, 'l') + ".dat";  // 64 characters
  // A match needs the exact, case-sensitive ending .dat; only the bundle's own folder is searched;
  // a folder with that ending counts as found; of two matches the first in byte order is used, so
  // 'Z' (0x5A) comes before 'a' (0x61).
  const LocateCase cases[] = {
      {"update.dat", {"app", "update.dat"}, {}, "app", 0, "update.dat"},
      {"upper case", {"app", "UPDATE.DAT"}, {}, "app", kErrNoRomFile, ""},
      {"dat alone", {"app", "dat"}, {}, "app", kErrNoRomFile, ""},
      {"the ending alone", {"app", ".dat"}, {}, "app", 0, ".dat"},
      {"ending not last", {"app", "x.dat.bak", "x.dato"}, {}, "app", kErrNoRomFile, ""},
      {"a folder x.dat", {"app"}, {"x.dat"}, "app", kErrRomFileOpen, ""},
      {"two: first in catalog order", {"app", "b.dat", "a.dat"}, {}, "app", 0, "a.dat"},
      {"byte order puts capitals first", {"app", "a.dat", "Z.dat"}, {}, "app", 0, "Z.dat"},
      {"inside the bundle only", {"bundle/update.dat"}, {}, "bundle", kErrNoRomFile, ""},
      {"the bundle is missing", {"update.dat"}, {}, "gone", kErrNoRomFile, ""},
      {"name too long for an FSSpec", {"app", longName}, {}, "app", kErrRomFileOpen, ""},
  };
  for (const LocateCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder tmp;
    for (const auto& f : c.files) tmp.Write(f, GoodFile());
    for (const auto& d : c.folders) tmp.MakeFolder(d);
    ASSERT_TRUE(plat::files::SetBundlePath(tmp / c.bundle));
    UT_REC rec{};
    SInt16 ref = 0;
    EXPECT_EQ(OpenRomFile(&rec, &ref), c.expected);
    // On any refusal the file reference stays 0.
    if (c.expected != 0) {
      EXPECT_EQ(ref, 0);
      continue;
    }
    EXPECT_GT(ref, 0);
    EXPECT_EQ(Text(rec.romFileSpec.name), c.found);
    EXPECT_EQ(rec.romFileSpec.parID, IdOf(tmp.path()));
    // romFileSize holds the opened file's full length.
    EXPECT_EQ(rec.romFileSize, GoodFile().size());
    CloseRomFile(ref);
  }
}

TEST_F(BesideTheBundle, SizeDecidesWhetherTheFileIsOpened) {
  // 69 is the smallest size opened; romFileSize is filled in even for a file that is refused.
  for (const auto& [size, expected] :
       {std::pair<std::size_t, UInt32>{68, kErrRomFileOpen}, {69, 0}, {0, kErrRomFileOpen}}) {
    tmp_.Write("app", {1});
    tmp_.Write("f.dat", std::vector<std::uint8_t>(size, 0));
    ASSERT_TRUE(plat::files::SetBundlePath(tmp_ / "app"));
    UT_REC rec{};
    SInt16 ref = 0;
    EXPECT_EQ(OpenRomFile(&rec, &ref), expected) << size;
    EXPECT_EQ(rec.romFileSize, size);
    // CloseRomFile(0) returns 0, as the read test checks, so it is called whatever the result.
    CloseRomFile(ref);
  }
}

// name is both input and output: left unchanged when nothing matches, set to the first match
// otherwise, and with more than one match the result is kErrManyRomFiles.
TEST_F(BesideTheBundle, TheSearchReportsASecondMatchAndKeepsTheFirst) {
  const SInt32 dir = IdOf(tmp_.path());
  Str63 name = {3, 'o', 'l', 'd'};
  EXPECT_EQ(kFile_SerchROMFile(dir, 0, name), kErrNoRomFile);
  EXPECT_EQ(Text(name), "old");
  tmp_.Write("m.dat", {1});
  EXPECT_EQ(kFile_SerchROMFile(dir, 0, name), 0u);
  EXPECT_EQ(Text(name), "m.dat");
  tmp_.Write("c.dat", {1});
  tmp_.Write("z.dat", {1});
  // c.dat, m.dat and z.dat all match; c.dat comes first in byte order.
  EXPECT_EQ(kFile_SerchROMFile(dir, 0, name), kErrManyRomFiles);
  EXPECT_EQ(Text(name), "c.dat");
  // A folder ID that names no folder finds nothing.
  EXPECT_EQ(kFile_SerchROMFile(999999, 0, name), kErrNoRomFile);
}

class OpenRom : public ::testing::Test {
 protected:
  void SetUp() override {
    // 33768 = 32768 + 1000, so a second full-buffer read comes up 1000 bytes short.
    tmp_.Write("update.dat", mkrom::PatternData(33768));
    FSMakeFSSpec(0, IdOf(tmp_.path()), Pascal("update.dat").data(), &spec_);
    ASSERT_EQ(FSpOpenDF(&spec_, fsRdPerm, &ref_), noErr);
  }
  void TearDown() override {
    EXPECT_EQ(CloseRomFile(ref_), 0u);
    EXPECT_EQ(plat::files::OpenFileCount(), 0);
  }
  TempFolder tmp_;
  FSSpec spec_{};
  SInt16 ref_ = 0;
};

TEST_F(OpenRom, SeeksByTheSystemsModeNumbers) {
  // Modes 1, 2 and 3 seek from the start, the current mark and the end; after a failed seek
  // position reports where the mark was left, so every step after the 40000 one sees 33768.
  struct Step {
    SInt32 offset;
    SInt32 mode;
    UInt32 expected;
    SInt32 position;
  } steps[] = {
      {100, 1, 0, 100},
      {50, 2, 0, 150},  // from the current position
      {-8, 3, 0, 33760},  // from the end
      {0, 1, 0, 0},
      {40000, 1, kErrRomFileSeek, 33768},  // beyond the end: stopped there
      {-1, 1, kErrRomFileSeek, 33768},
      {5, 0, kErrSeekMode, 33768},  // unknown, handed on as "at the mark"
      {5, 4, kErrRomFileSeek, 33768},
  };
  for (const Step& s : steps) {
    SInt32 position = -1;
    EXPECT_EQ(kFile_Seek(ref_, s.offset, s.mode, &position), s.expected) << s.mode;
    EXPECT_EQ(position, s.position) << s.mode << " " << s.offset;
  }
  SInt32 position = 123;
  // With reference 0 the seek fails and leaves position untouched.
  EXPECT_EQ(kFile_Seek(0, 0, 1, &position), kErrRomFileSeek);
  EXPECT_EQ(position, 123);
}

TEST_F(OpenRom, AReadAtTheEndGivesTheBytesThatRemain) {
  const auto expected = mkrom::PatternData(33768);
  std::vector<std::uint8_t> buf(32768);
  SInt32 position = 0;
  ASSERT_EQ(kFile_Seek(ref_, 0, 1, &position), 0u);
  SInt32 count = 32768;
  EXPECT_EQ(ReadRomFile(ref_, &count, buf.data()), 0u);
  EXPECT_EQ(count, 32768);
  EXPECT_TRUE(std::equal(buf.begin(), buf.end(), expected.begin()));
  count = 32768;
  EXPECT_EQ(ReadRomFile(ref_, &count, buf.data()), 0u);
  // Reaching the end is not an error: count comes back as the 1000 bytes actually read.
  EXPECT_EQ(count, 1000);
  EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 1000, expected.begin() + 32768));
  count = 4;
  // Reading reference 0 gives kErrRomFileData.
  EXPECT_EQ(ReadRomFile(0, &count, buf.data()), kErrRomFileData);
  EXPECT_EQ(CloseRomFile(0), 0u);
}

TEST_F(OpenRom, MeasuresFilesAndRefusesWhatCannotBeOpened) {
  UInt32 size = 1;
  // The size is the data fork's length; for a folder the call fails and leaves size alone.
  EXPECT_EQ(kFile_GetSize(spec_, &size), 0u);
  EXPECT_EQ(size, 33768u);
  tmp_.MakeFolder("x.dat");
  FSSpec folder{};
  FSMakeFSSpec(0, IdOf(tmp_.path()), Pascal("x.dat").data(), &folder);
  size = 7;
  EXPECT_EQ(kFile_GetSize(folder, &size), kErrRomFileOpen);
  EXPECT_EQ(size, 7u);
}

TEST(StdLoadOpen, AsksInTheGivenFolderForTheGivenType) {
  TempFolder tmp;
  tmp.Write("sub/chosen.bin", {1, 2, 3});
  const long blocks = plat::memory::LiveBlocks();
  plat::nav::Request asked;
  std::optional<std::string> answer = tmp / "sub/chosen.bin";
  // The chooser hook records the request and answers with the path, or with nothing to act as
  // Cancel.
  plat::nav::SetChooser([&](const plat::nav::Request& r) {
    asked = r;
    return answer;
  });
  FSSpec spec{};
  // The start folder comes from the folder ID, and the single file type asked for is the one
  // passed.
  EXPECT_EQ(kFile_StdLoadOpen(&spec, FOUR_CHAR_CODE("BINA"), 0, IdOf(tmp / "sub")), noErr);
  EXPECT_EQ(asked.startFolder, tmp / "sub");
  EXPECT_EQ(asked.fileTypes, std::vector<OSType>{FOUR_CHAR_CODE("BINA")});
  EXPECT_EQ(asked.flags, 1u);
  EXPECT_EQ(plat::files::PathOf(spec), tmp / "sub/chosen.bin");

  // Cancel leaves the output as it was.
  answer.reset();
  FSSpec untouched = spec;
  EXPECT_EQ(kFile_StdLoadOpen(&spec, FOUR_CHAR_CODE("BINA"), 0, IdOf(tmp.path())), noErr);
  EXPECT_EQ(asked.startFolder, tmp.path());
  EXPECT_EQ(std::memcmp(&spec, &untouched, sizeof spec), 0);
  plat::nav::SetChooser(nullptr);
  // The live block count matches the start, so neither answer leaves an allocation behind.
  EXPECT_EQ(plat::memory::LiveBlocks(), blocks);
}

}  // namespace
