// The main bundle's location, and the open-file dialog with its descriptors.
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/cf_bundle.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/navigation.h"
#include "tests/platform/files/temp_folder.h"

namespace {

SInt32 IdOf(const std::string& path) { return *plat::files::FolderID(path); }

// The FSSpec the main bundle's URL leads to, or the first failure's code (1 when the URL
// cannot be converted).
OSErr BundleSpec(FSSpec* spec) {
  CFURLRef url = CFBundleCopyBundleURL(CFBundleGetMainBundle());
  FSRef ref;
  const Boolean converted = CFURLGetFSRef(url, &ref);
  if (url) CFRelease(url);
  if (!converted) return 1;
  return FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, spec, nullptr);
}

class MainBundle : public ::testing::Test {
 protected:
  void TearDown() override { plat::files::UseRunningExecutable(); }
  TempFolder tmp_;
};

TEST_F(MainBundle, IsTheGivenPathAndNamesItsFolder) {
  tmp_.Write("app/Contents", {1});
  const long live = plat::cf::LiveObjects();
  struct Case {
    std::string given;
    OSErr expected;
    std::string folder;
    std::string name;
  } cases[] = {
      {tmp_ / "app", noErr, tmp_.path(), "app"},
      {tmp_ / "app/", noErr, tmp_.path(), "app"},
      {tmp_.path() + "/x/../app", noErr, tmp_.path(), "app"},
      {tmp_ / "app/Contents", noErr, tmp_ / "app", "Contents"},
      {tmp_ / "missing", 1, "", ""},  // a missing bundle: nothing to search beside
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(plat::files::SetBundlePath(c.given));
    FSSpec spec{};
    EXPECT_EQ(BundleSpec(&spec), c.expected) << c.given;
    if (c.expected != noErr) continue;
    EXPECT_EQ(spec.vRefNum, kHostVolume);
    EXPECT_EQ(spec.parID, IdOf(c.folder)) << c.given;
    EXPECT_EQ(Text(spec.name), c.name);
  }
  EXPECT_EQ(plat::cf::LiveObjects(), live + 1);  // only the main bundle object itself
}

TEST_F(MainBundle, ARelativePathIsTakenFromTheCurrentFolder) {
  tmp_.Write("app", {1});
  char cwd[4096];
  ASSERT_TRUE(::getcwd(cwd, sizeof cwd));
  ASSERT_EQ(::chdir(tmp_.path().c_str()), 0);
  const bool set = plat::files::SetBundlePath("app");
  ASSERT_EQ(::chdir(cwd), 0);
  ASSERT_TRUE(set);
  EXPECT_EQ(plat::files::BundlePath(), tmp_ / "app");
}

// Only the bundle's folder is used: a name longer than an FSSpec holds is cut, and the
// folder stays exact.
TEST_F(MainBundle, ANameLongerThanAnFSSpecHoldsKeepsItsFolder) {
  const std::string name(70, 'b');
  tmp_.Write(name, {1});
  ASSERT_TRUE(plat::files::SetBundlePath(tmp_ / name));
  FSSpec spec{};
  ASSERT_EQ(BundleSpec(&spec), noErr);
  EXPECT_EQ(spec.parID, IdOf(tmp_.path()));
  EXPECT_EQ(Text(spec.name), name.substr(0, 63));
}

// --bundle FOLDER/: the firmware file is searched in the folder itself.
TEST_F(MainBundle, AFolderHoldsTheBundle) {
  tmp_.Write("fw/update.dat", {1});
  ASSERT_TRUE(plat::files::SetBundleFolder(tmp_ / "fw"));
  FSSpec spec{};
  ASSERT_EQ(BundleSpec(&spec), noErr);
  EXPECT_EQ(spec.parID, IdOf(tmp_ / "fw"));
}

// --firmware: the bundle lies in the file's folder, whose catalog lists that file alone.
TEST_F(MainBundle, AFirmwareFileIsTheOnlyEntryOfItsFolder) {
  tmp_.Write("a.dat", {1});
  tmp_.Write("chosen.dat", {2});
  tmp_.Write("z.dat", {3});
  ASSERT_TRUE(plat::files::ShowFirmwareFile(tmp_ / "chosen.dat"));
  FSSpec spec{};
  ASSERT_EQ(BundleSpec(&spec), noErr);
  EXPECT_EQ(spec.parID, IdOf(tmp_.path()));
  Str255 name{};
  CInfoPBRec pb{};
  pb.ioNamePtr = name;
  std::vector<std::string> listed;
  for (SInt16 index = 1;; ++index) {
    pb.ioDirID = spec.parID;
    pb.ioFDirIndex = index;
    if (PBGetCatInfoSync(&pb) != noErr) break;
    listed.push_back(Text(name));
  }
  EXPECT_EQ(listed, std::vector<std::string>{"chosen.dat"});
  plat::files::UseRunningExecutable();
  EXPECT_FALSE(plat::files::OnlyEntryOf(tmp_.path()).has_value());
}

// A firmware file named otherwise than "*.dat", or too long for an FSSpec, is listed under
// the shown name, and opening that name reads the file itself; a "*.dat" that fits keeps
// its own name.
TEST_F(MainBundle, AFirmwareFileOfAnyNameIsShownAsADatFile) {
  const std::string longName = std::string(70, 'n') + ".dat";
  const struct Case {
    std::string file;
    std::string listed;
  } cases[] = {
      {"download.bin", plat::files::kShownFirmwareName},
      {"noextension", plat::files::kShownFirmwareName},
      {longName, plat::files::kShownFirmwareName},
      {"update.DAT", plat::files::kShownFirmwareName},
      {"update.dat", "update.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    tmp_.Write(c.file, {7, 8, 9});
    tmp_.Write("firmware.dat", {1});  // a real file by the shown name stays hidden
    ASSERT_TRUE(plat::files::ShowFirmwareFile(tmp_ / c.file));
    const SInt32 folder = IdOf(tmp_.path());
    Str255 name{};
    CInfoPBRec pb{};
    pb.ioNamePtr = name;
    pb.ioDirID = folder;
    pb.ioFDirIndex = 1;
    ASSERT_EQ(PBGetCatInfoSync(&pb), noErr);
    EXPECT_EQ(Text(name), c.listed);
    EXPECT_EQ(pb.ioFlLgLen, 3u);  // the size of the file itself
    pb.ioDirID = folder;
    pb.ioFDirIndex = 2;
    EXPECT_EQ(PBGetCatInfoSync(&pb), fnfErr);

    FSSpec spec{};
    ASSERT_EQ(FSMakeFSSpec(kHostVolume, folder, name, &spec), noErr);
    SInt16 ref = 0;
    ASSERT_EQ(FSpOpenDF(&spec, fsRdPerm, &ref), noErr);
    unsigned char bytes[4] = {};
    SInt32 count = 4;
    EXPECT_EQ(FSRead(ref, &count, bytes), eofErr);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(bytes[0], 7);
    EXPECT_EQ(FSClose(ref), noErr);
  }
  // Back to the running executable: the name opens what really lies there again.
  plat::files::UseRunningExecutable();
  EXPECT_FALSE(plat::files::ShownFilePath(tmp_.path(), plat::files::kShownFirmwareName));
}

TEST_F(MainBundle, DefaultsToTheRunningExecutable) {
  ASSERT_TRUE(plat::files::SetBundlePath(tmp_.path()));
  plat::files::UseRunningExecutable();
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_EQ(plat::files::BundlePath(), exe.string());
  FSSpec spec{};
  ASSERT_EQ(BundleSpec(&spec), noErr);
  EXPECT_EQ(spec.parID, IdOf(exe.parent_path().string()));
  EXPECT_EQ(Text(spec.name), exe.filename().string());
}

class OpenFileDialog : public ::testing::Test {
 protected:
  void TearDown() override {
    plat::nav::SetChooser(nullptr);
    EXPECT_EQ(plat::memory::LiveBlocks(), blocks_);
  }
  TempFolder tmp_;
  long blocks_ = plat::memory::LiveBlocks();
};

TEST_F(OpenFileDialog, AnswersWithTheChosenFilesSpec) {
  tmp_.Write("pick.dat", {1});
  plat::nav::SetChooser([&](const plat::nav::Request&) { return tmp_ / "pick.dat"; });
  NavReplyRecord reply;
  ASSERT_EQ(NavGetFile(nullptr, &reply, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            noErr);
  ASSERT_TRUE(reply.validRecord);
  AEDesc fss;
  ASSERT_EQ(AECoerceDesc(&reply.selection, typeFSS, &fss), noErr);
  FSSpec spec;
  ASSERT_EQ(GetHandleSize(fss.dataHandle), Size(sizeof spec));
  BlockMove(*fss.dataHandle, &spec, sizeof spec);
  EXPECT_EQ(plat::files::PathOf(spec), tmp_ / "pick.dat");
  AEDesc other;
  EXPECT_EQ(AECoerceDesc(&reply.selection, FOUR_CHAR_CODE("TEXT"), &other), errAECoercionFail);
  EXPECT_EQ(other.dataHandle, nullptr);
  EXPECT_EQ(AEDisposeDesc(&fss), noErr);
  EXPECT_EQ(NavDisposeReply(&reply), noErr);
  EXPECT_EQ(reply.selection.dataHandle, nullptr);
}

TEST_F(OpenFileDialog, CancelOrAnUnusableChoiceLeavesNoSelection) {
  struct Case {
    std::optional<std::string> chosen;
    OSErr expected;
  } cases[] = {
      {std::nullopt, userCanceledErr},
      {tmp_ / "missing", fnfErr},
      {tmp_ / std::string(64, 'l'), bdNamErr},
  };
  tmp_.Write(std::string(64, 'l'), {1});
  for (const Case& c : cases) {
    plat::nav::SetChooser([&](const plat::nav::Request&) { return c.chosen; });
    NavReplyRecord reply;
    EXPECT_EQ(NavGetFile(nullptr, &reply, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              c.expected);
    EXPECT_FALSE(reply.validRecord);
    EXPECT_EQ(reply.selection.dataHandle, nullptr);
    EXPECT_EQ(NavDisposeReply(&reply), noErr);
  }
  plat::nav::SetChooser(nullptr);
  NavReplyRecord reply;
  EXPECT_EQ(NavGetFile(nullptr, &reply, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            userCanceledErr);
}

}  // namespace
