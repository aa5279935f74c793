// The File Manager over host files: FSSpecs, the data fork's reads and positioning, and
// the catalog walk.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "tests/platform/files/temp_folder.h"

namespace {

// Byte i holds (i * 7 + 1) cut to eight bits, so index 0 is 1, index 1 is 8 and index 37 is 260 -
// 256 = 4; because 7 is odd, every value appears once in each run of 256 bytes, and a read from a
// wrong offset fails the comparisons.
std::vector<std::uint8_t> Bytes(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = std::uint8_t(i * 7 + 1);
  return v;
}

// Dereferences the optional without checking, so it is only for paths that must get an ID; the
// checks for refused paths call FolderID directly.
SInt32 IdOf(const std::string& path) { return *plat::files::FolderID(path); }

// The names a walk of the folder yields, with "/" after each folder's name.
std::vector<std::string> Walk(SInt32 dirID) {
  // Lists entries by index from 1 until the first error, which must be fnfErr both as the result
  // and in ioResult.
  std::vector<std::string> names;
  Str255 name;
  CInfoPBRec pb{};
  pb.ioNamePtr = name;
  for (SInt16 index = 1;; ++index) {
    // Set again on every pass because a call that lands on a folder writes that folder's own ID
    // into ioDirID; without this the next index would be read from the subfolder.
    pb.ioDirID = dirID;
    pb.ioFDirIndex = index;
    const OSErr err = PBGetCatInfoSync(&pb);
    if (err != noErr) {
      EXPECT_EQ(err, fnfErr);
      EXPECT_EQ(pb.ioResult, fnfErr);
      break;
    }
    // A set kioFlAttribDirMask bit marks a folder, so "m.dat" made by MakeFolder comes back as
    // "m.dat/".
    names.push_back(Text(name) + ((pb.ioFlAttrib & kioFlAttribDirMask) ? "/" : ""));
  }
  return names;
}

// A trailing slash and a "." component give the same ID, FolderPath gives back the plain path, and
// "/" is fsRtDirID; a relative path and an ID never handed out give no value.
TEST(FolderIDs, StayTheSameForTheSameFolderAndMapBack) {
  TempFolder tmp;
  const std::string sub = tmp.MakeFolder("sub");
  const SInt32 id = IdOf(sub);
  EXPECT_EQ(IdOf(sub + "/"), id);
  EXPECT_EQ(IdOf(tmp.path() + "/./sub"), id);
  EXPECT_NE(IdOf(tmp.path()), id);
  EXPECT_EQ(plat::files::FolderPath(id), sub);
  EXPECT_EQ(IdOf("/"), fsRtDirID);
  EXPECT_FALSE(plat::files::FolderID("relative/path"));
  EXPECT_FALSE(plat::files::FolderPath(12345678));
}

// Files and folders share one order, by raw bytes: "." (0x2E) before "Z" (0x5A) before "_" (0x5F)
// before "a" (0x61), and the name starting with byte 0xC3 sorts after every ASCII name.
TEST(CatalogWalk, ListsFilesAndFoldersInByteOrderOfNames) {
  TempFolder tmp;
  for (const char* name : {"b.dat", "a", "Z", ".dat", "_x", "\xC3\xA9t\xC3\xA9"}) tmp.Write(name, {1});
  tmp.MakeFolder("m.dat");
  EXPECT_EQ(Walk(IdOf(tmp.path())),
            (std::vector<std::string>{".dat", "Z", "_x", "a", "b.dat", "m.dat/",
                                      "\xC3\xA9t\xC3\xA9"}));
}

// Index 1 is "f", since "f" sorts before "sub": attributes 0, logical length 1234 and the listed
// folder as parent; index 2 is the folder, whose own ID replaces ioDirID, which is why it is set
// again first.
TEST(CatalogWalk, GivesFolderIDsLengthsAndParent) {
  TempFolder tmp;
  tmp.Write("f", Bytes(1234));
  const std::string sub = tmp.MakeFolder("sub");
  Str255 name;
  CInfoPBRec pb{};
  pb.ioNamePtr = name;
  pb.ioDirID = IdOf(tmp.path());
  pb.ioFDirIndex = 1;
  ASSERT_EQ(PBGetCatInfoSync(&pb), noErr);
  EXPECT_EQ(pb.ioFlAttrib, 0);
  EXPECT_EQ(pb.ioFlLgLen, 1234u);
  EXPECT_EQ(pb.ioFlParID, IdOf(tmp.path()));
  pb.ioDirID = IdOf(tmp.path());
  pb.ioFDirIndex = 2;
  ASSERT_EQ(PBGetCatInfoSync(&pb), noErr);
  EXPECT_EQ(pb.ioFlAttrib, kioFlAttribDirMask);
  EXPECT_EQ(pb.ioDirID, IdOf(sub));
}

// Index 0 and negative indexes are paramErr, an empty folder ends at once with fnfErr, volume 7 is
// nsvErr, and both an unknown ID and the ID FolderID gives for a path that does not exist are
// dirNFErr.
TEST(CatalogWalk, RefusesWhatCannotBeListed) {
  TempFolder tmp;
  Str255 name;
  struct Case {
    SInt16 volume;
    SInt32 dirID;
    SInt16 index;
    OSErr expected;
  } cases[] = {
      {0, IdOf(tmp.path()), 0, paramErr},
      {0, IdOf(tmp.path()), -1, paramErr},
      {0, IdOf(tmp.path()), 1, fnfErr},  // an empty folder
      {7, IdOf(tmp.path()), 1, nsvErr},
      {0, 999999, 1, dirNFErr},
      {0, IdOf(tmp.path() + "/gone"), 1, dirNFErr},
  };
  for (const Case& c : cases) {
    CInfoPBRec pb{};
    pb.ioNamePtr = name;
    pb.ioVRefNum = c.volume;
    pb.ioDirID = c.dirID;
    pb.ioFDirIndex = c.index;
    EXPECT_EQ(PBGetCatInfoSync(&pb), c.expected) << c.dirID << " " << c.index;
  }
}

// A name of up to 63 bytes is accepted, 64 is bdNamErr, and ".", ".." or a "/" inside are refused;
// a missing file still gets a filled spec with fnfErr, so the spec can name an entry that is not
// there yet.
TEST(MakeFSSpec, NamesEntriesAndRefusesUnusableNames) {
  TempFolder tmp;
  tmp.Write("file", {1});
  const SInt32 dir = IdOf(tmp.path());
  const std::string n63(63, 'n');
  const std::string n64(64, 'n');
  struct Case {
    SInt16 volume;
    SInt32 dirID;
    std::string name;
    OSErr expected;
  } cases[] = {
      {0, dir, "file", noErr},         {kHostVolume, dir, "file", noErr},
      {0, dir, "missing", fnfErr},     {0, dir, n63, fnfErr},
      {0, dir, n64, bdNamErr},         {0, dir, "..", bdNamErr},
      {0, dir, ".", bdNamErr},         {0, dir, "a/b", bdNamErr},
      {3, dir, "file", nsvErr},        {0, 999999, "file", dirNFErr},
  };
  for (const Case& c : cases) {
    FSSpec spec{};
    // The vector from Pascal lives until the end of the full expression, so the pointer stays
    // valid through the call.
    const OSErr err = FSMakeFSSpec(c.volume, c.dirID, Pascal(c.name).data(), &spec);
    EXPECT_EQ(err, c.expected) << c.name;
    // Only these two results fill the spec, and PathOf must lead back to the folder joined with
    // the name.
    if (err == noErr || err == fnfErr) {
      EXPECT_EQ(spec.parID, dir);
      EXPECT_EQ(Text(spec.name), c.name);
      EXPECT_EQ(plat::files::PathOf(spec), tmp / c.name);
    }
  }
}

// A null or empty name makes the spec describe the folder itself, by its parent's ID and its own
// name; the root has fsRtParID as parent and an empty name.
TEST(MakeFSSpec, WithAnEmptyNameNamesTheFolderItself) {
  TempFolder tmp;
  const std::string sub = tmp.MakeFolder("sub");
  FSSpec spec{};
  ASSERT_EQ(FSMakeFSSpec(0, IdOf(sub), nullptr, &spec), noErr);
  EXPECT_EQ(spec.parID, IdOf(tmp.path()));
  EXPECT_EQ(Text(spec.name), "sub");
  ASSERT_EQ(FSMakeFSSpec(0, fsRtDirID, Pascal("").data(), &spec), noErr);
  EXPECT_EQ(spec.parID, fsRtParID);
  EXPECT_EQ(spec.name[0], 0);
}

// Each test starts with a 5000-byte patterned file opened read-only; TearDown closes it and then
// needs OpenFileCount to be 0, so a test that opens more must close them all itself.
class OpenFile : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_.Write("data", Bytes(5000));
    FSSpec spec{};
    ASSERT_EQ(FSMakeFSSpec(0, IdOf(tmp_.path()), Pascal("data").data(), &spec), noErr);
    ASSERT_EQ(FSpOpenDF(&spec, fsRdPerm, &ref_), noErr);
  }
  void TearDown() override {
    // ref_ stays 0 when SetUp's open failed, and then nothing is closed.
    if (ref_) {
      EXPECT_EQ(FSClose(ref_), noErr);
    }
    EXPECT_EQ(plat::files::OpenFileCount(), 0);
  }
  // Gives -1, along with a failed expectation, when GetFPos does not write a position.
  SInt32 Mark() {
    SInt32 pos = -1;
    EXPECT_EQ(GetFPos(ref_, &pos), noErr);
    return pos;
  }
  TempFolder tmp_;
  SInt16 ref_ = 0;
};

// The mark carries over from step to step: 100, +50 is 150, -150 is 0, end + 0 is 5000, end - 1000
// is 4000, and fsAtMark ignores its offset; a target past the end gives eofErr and leaves the mark
// at the end, a target below 0 gives posErr and leaves it where it was, and modes 4 and -1 are
// paramErr.
TEST_F(OpenFile, PositionsByEachModeWithThePlatformsNumbers) {
  struct Step {
    SInt16 mode;
    SInt32 offset;
    OSErr expected;
    SInt32 mark;
  } steps[] = {
      {fsFromStart, 100, noErr, 100},  {fsFromMark, 50, noErr, 150},
      {fsFromMark, -150, noErr, 0},    {fsFromLEOF, 0, noErr, 5000},
      {fsFromLEOF, -1000, noErr, 4000}, {fsAtMark, 77, noErr, 4000},
      {fsFromLEOF, 10, eofErr, 5000},  {fsFromStart, 6000, eofErr, 5000},
      {fsFromStart, -1, posErr, 5000}, {fsFromMark, -5001, posErr, 5000},
      {4, 0, paramErr, 5000},          {-1, 0, paramErr, 5000},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(SetFPos(ref_, s.mode, s.offset), s.expected) << s.mode << " " << s.offset;
    EXPECT_EQ(Mark(), s.mark) << s.mode << " " << s.offset;
  }
}

// From 4000, a 32768-byte request gets the 1000 bytes that remain with eofErr, leaves the rest of
// the buffer untouched (the 0xAA at index 1000) and moves the mark to 5000; a read at the end
// gives 0 bytes.
TEST_F(OpenFile, ReadsReportTheEndOfFileWithTheCountRead) {
  const auto expected = Bytes(5000);
  std::vector<std::uint8_t> buf(32768, 0xAA);
  ASSERT_EQ(SetFPos(ref_, fsFromStart, 4000), noErr);
  SInt32 count = 32768;
  EXPECT_EQ(FSRead(ref_, &count, buf.data()), eofErr);
  EXPECT_EQ(count, 1000);
  EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 1000, expected.begin() + 4000));
  EXPECT_EQ(buf[1000], 0xAA);
  EXPECT_EQ(Mark(), 5000);
  count = 10;
  EXPECT_EQ(FSRead(ref_, &count, buf.data()), eofErr);
  EXPECT_EQ(count, 0);

  // Inside the file a read gives noErr and moves the mark by the count: 10 + 20 = 30.
  ASSERT_EQ(SetFPos(ref_, fsFromStart, 10), noErr);
  count = 20;
  EXPECT_EQ(FSRead(ref_, &count, buf.data()), noErr);
  EXPECT_EQ(count, 20);
  EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 20, expected.begin() + 10));
  EXPECT_EQ(Mark(), 30);

  // A negative count is refused with paramErr.
  count = -1;
  EXPECT_EQ(FSRead(ref_, &count, buf.data()), paramErr);
}

TEST_F(OpenFile, AFileThatShrinksWhileOpenEndsItsReadsWhereItNowEnds) {
  // A seek to where reads have already been skips the look at the file's length; the read
  // there still finds the end.
  std::vector<std::uint8_t> buf(3000);
  SInt32 count = 3000;
  ASSERT_EQ(FSRead(ref_, &count, buf.data()), noErr);
  // The file now ends at 1000 while 3000 bytes have been read through the open reference.
  std::filesystem::resize_file(tmp_.path() + "/data", 1000);
  EXPECT_EQ(SetFPos(ref_, fsFromStart, 2000), noErr);
  EXPECT_EQ(Mark(), 2000);
  count = 100;
  EXPECT_EQ(FSRead(ref_, &count, buf.data()), eofErr);
  EXPECT_EQ(count, 0);
  // Past where reads have been, the length decides.
  EXPECT_EQ(SetFPos(ref_, fsFromStart, 4000), eofErr);
  EXPECT_EQ(Mark(), 1000);
}

// Two opens of the same file get different positive references and count as two open files; once
// closed, a reference is refused with rfNumErr by every call, as is reference 0.
TEST_F(OpenFile, ReferencesAreSmallPositiveAndDistinctAndDeadAfterClose) {
  FSSpec spec{};
  FSMakeFSSpec(0, IdOf(tmp_.path()), Pascal("data").data(), &spec);
  SInt16 second = 0;
  ASSERT_EQ(FSpOpenDF(&spec, fsCurPerm, &second), noErr);
  EXPECT_GT(ref_, 0);
  EXPECT_GT(second, 0);
  EXPECT_NE(second, ref_);
  EXPECT_EQ(plat::files::OpenFileCount(), 2);
  EXPECT_EQ(FSClose(second), noErr);

  SInt32 pos = 0;
  SInt32 count = 1;
  char byte;
  EXPECT_EQ(FSClose(second), rfNumErr);
  EXPECT_EQ(SetFPos(second, fsFromStart, 0), rfNumErr);
  EXPECT_EQ(GetFPos(second, &pos), rfNumErr);
  EXPECT_EQ(FSRead(second, &count, &byte), rfNumErr);
  EXPECT_EQ(FSRead(0, &count, &byte), rfNumErr);
}

// Only read permission is accepted (fsCurPerm is also taken, as shown above); folders and FIFOs
// are notAFileErr, and the count of 0 at the end shows that failed opens leave nothing open.
TEST(OpenDataFork, OpensOnlyRegularFilesForReading) {
  TempFolder tmp;
  tmp.Write("file", {1, 2});
  tmp.MakeFolder("folder.dat");
  ASSERT_EQ(::mkfifo((tmp / "fifo").c_str(), 0600), 0);
  const SInt32 dir = IdOf(tmp.path());
  struct Case {
    std::string name;
    SInt8 permission;
    OSErr expected;
  } cases[] = {
      {"file", fsRdPerm, noErr},
      {"file", 2, permErr},  // writing is never offered
      {"missing", fsRdPerm, fnfErr},
      {"folder.dat", fsRdPerm, notAFileErr},
      {"fifo", fsRdPerm, notAFileErr},  // and the open does not wait for a writer
  };
  for (const Case& c : cases) {
    FSSpec spec{};
    FSMakeFSSpec(0, dir, Pascal(c.name).data(), &spec);
    SInt16 ref = 0;
    EXPECT_EQ(FSpOpenDF(&spec, c.permission, &ref), c.expected) << c.name;
    // Closes only when an open filled the reference, so the one successful open does not stay
    // counted.
    if (ref) FSClose(ref);
  }
  // Built by hand with the one-byte name "x"; parent ID 999999 names no folder, so the open fails
  // with dirNFErr.
  FSSpec bad{kHostVolume, 999999, {}};
  bad.name[0] = 1;
  bad.name[1] = 'x';
  SInt16 ref = 0;
  EXPECT_EQ(FSpOpenDF(&bad, fsRdPerm, &ref), dirNFErr);
  EXPECT_EQ(plat::files::OpenFileCount(), 0);
}

}  // namespace
