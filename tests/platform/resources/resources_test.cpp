// The Resource Manager: the program's string lists, the chain of open files, and changes.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "platform/memory.h"
#include "platform/resources.h"
#include "resources/resource_file.h"

namespace {

// The buffer is filled with 0xAA first, so an empty result can only mean GetIndString wrote a zero
// length byte, not that it left the buffer alone. The result copies the s[0] bytes after the
// length byte.
std::string Entry(SInt16 list, SInt16 index) {
  Str255 s;
  std::memset(s, 0xAA, sizeof s);
  GetIndString(s, list, index);
  return std::string(s + 1, s + 1 + s[0]);
}

// Entries a list holds, from its stored count.
int Count(SInt16 list) {
  // Reads the first two bytes of the list's data as a big-endian entry count: bytes 0x00 0x15 give
  // 21. Returns -1 when no list has that ID, and releases the handle before returning.
  Handle h = GetResource(kStringListType, list);
  if (!h) return -1;
  const auto* d = reinterpret_cast<unsigned char*>(*h);
  const int n = (d[0] << 8) | d[1];
  ReleaseResource(h);
  return n;
}

// The assembled dialog text: every line but the last followed by CR, and one more CR for
// the empty line before the last; as many CRs as lines.
std::size_t AssembledLength(SInt16 list, int lines) {
  std::size_t n = 0;
  // Each line adds its length plus one CR: nine entries of 100 characters each give 909.
  for (int i = 1; i <= lines; ++i) n += Entry(list, SInt16(i)).size() + 1;
  return n;
}

// SetUp opens the program's file and then a scratch file, which becomes current and lies above the
// program's file in the chain. Tests that switch files must switch back to scratch, because
// TearDown closes it.
class Resources : public ::testing::Test {
 protected:
  void SetUp() override {
    flushutil::resources::OpenApplicationFile();
    scratch = plat::resources::OpenScratchFile();
  }
  void TearDown() override { CloseResFile(scratch); }
  SInt16 scratch = 0;
};

TEST(StringLists, EveryListHasItsEntriesAndEveryEntryAText) {
  flushutil::resources::OpenApplicationFile();
  // Maps each list ID to its expected entry count. Texts of lists at -2000 or below must be unique
  // across all of those lists together.
  const std::map<SInt16, int> lists = {{-1000, 21}, {-1500, 9},  {-1501, 5}, {500, 4},
                                       {-2000, 14}, {-2002, 1},  {-2003, 2}, {-2004, 9}};
  std::set<std::string> alertTexts;
  for (auto [list, count] : lists) {
    SCOPED_TRACE(list);
    EXPECT_EQ(Count(list), count);
    for (int i = 1; i <= count; ++i) {
      const std::string text = Entry(list, SInt16(i));
      EXPECT_FALSE(text.empty()) << "index " << i;
      EXPECT_EQ(text.find('\r'), std::string::npos);
      // A stop alert's text tells which entry was shown.
      if (list <= -2000) {
        // insert().second is false when any of those lists already had the same text, so a repeat
        // fails and prints it.
        EXPECT_TRUE(alertTexts.insert(text).second) << text;
      }
    }
    // One index past the stored count must read empty.
    EXPECT_EQ(Entry(list, SInt16(count + 1)), "");
  }
}

TEST(StringLists, AssembledTextsFitTheirBuffer) {
  flushutil::resources::OpenApplicationFile();
  EXPECT_LE(AssembledLength(-1500, 9), 1023u);  // with the serial-number line
  EXPECT_LE(AssembledLength(-1501, 5), 1023u);
}

TEST(StringLists, MissingListOrIndexReadsEmptyWithoutAllocating) {
  flushutil::resources::OpenApplicationFile();
  // The block count must be the same after every miss, so a failed lookup leaves no allocation
  // behind.
  const long blocks = plat::memory::LiveBlocks();
  struct Case {
    SInt16 list, index;
  };
  // Covers index 0, a negative index, one past the 21 entries, the largest SInt16, and IDs that
  // name no list.
  for (const Case c : {Case{-1000, 0}, Case{-1000, -1}, Case{-1000, 22}, Case{-1000, 32767},
                       Case{-999, 1}, Case{501, 1}, Case{0, 1}}) {
    EXPECT_EQ(Entry(c.list, c.index), "") << c.list << "/" << c.index;
  }
  // A valid index still reads text, so the empty results above are not simply Entry failing on
  // everything.
  EXPECT_FALSE(Entry(-1000, 6).empty());
  EXPECT_EQ(plat::memory::LiveBlocks(), blocks);
}

TEST_F(Resources, SearchGoesDownTheChainOnlyWhenAsked) {
  const ResType kType = FOUR_CHAR_CODE("tEst");
  // Registers a 3-byte resource in the program's file only.
  plat::resources::AddBuiltin(kType, 128, {1, 2, 3});
  // Only in the program's file.
  EXPECT_EQ(Get1Resource(kType, 128), nullptr);
  EXPECT_EQ(ResError(), resNotFound);
  Handle h = GetResource(kType, 128);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetHandleSize(h), 3);
  EXPECT_EQ((*h)[2], 3);
  EXPECT_EQ(GetResource(kType, 128), h);  // loaded once
  ReleaseResource(h);
  // In the program's file, made current.
  UseResFile(plat::resources::ApplicationFile());
  EXPECT_EQ(CurResFile(), plat::resources::ApplicationFile());
  h = Get1Resource(kType, 128);
  EXPECT_NE(h, nullptr);
  ReleaseResource(h);
  // The scratch file lies above the program's: not searched from below.
  UseResFile(scratch);
  Handle mine = NewHandleClear(2);
  AddResource(mine, kType, 129, nullptr);
  ASSERT_EQ(ResError(), noErr);
  UseResFile(plat::resources::ApplicationFile());
  EXPECT_EQ(GetResource(kType, 129), nullptr);
  // Unknown files change nothing.
  UseResFile(12345);
  EXPECT_EQ(ResError(), resFNotFound);
  EXPECT_EQ(CurResFile(), plat::resources::ApplicationFile());
  UseResFile(scratch);
}

TEST_F(Resources, StringListOfAnUpperFileHidesTheProgramsOwn) {
  // Packs a list with one entry, "Own", so entry 2 reads empty, and entry 1 hides the program's
  // own 21-entry -1000 list while scratch is current.
  const auto packed = plat::resources::PackStringList({{'O', 'w', 'n'}});
  Handle list = NewHandleClear(Size(packed.size()));
  std::memcpy(*list, packed.data(), packed.size());
  AddResource(list, kStringListType, -1000, nullptr);
  ASSERT_EQ(ResError(), noErr);
  EXPECT_EQ(Entry(-1000, 1), "Own");
  EXPECT_EQ(Entry(-1000, 2), "");
  UseResFile(plat::resources::ApplicationFile());
  EXPECT_NE(Entry(-1000, 1), "Own");
  UseResFile(scratch);
}

TEST_F(Resources, ChangesReachTheFileOnlyWhenWritten) {
  const ResType kType = FOUR_CHAR_CODE("dATA");
  Handle h = NewHandleClear(1);
  **h = 'a';
  // The name is a Pascal string: the length byte 4, then the four characters.
  AddResource(h, kType, 1, reinterpret_cast<const unsigned char*>("\x04name"));
  ASSERT_EQ(ResError(), noErr);
  WriteResource(h);
  ASSERT_EQ(ResError(), noErr);
  ReleaseResource(h);

  // Without a WriteResource call, a change is lost: 'b' is dropped on release and the reload reads
  // 'a'. The 'c' change is written, so it survives the reload.
  h = Get1Resource(kType, 1);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(**h, 'a');
  **h = 'b';
  ChangedResource(h);
  EXPECT_EQ(ResError(), noErr);
  ReleaseResource(h);  // not written: lost
  h = Get1Resource(kType, 1);
  EXPECT_EQ(**h, 'a');
  **h = 'c';
  ChangedResource(h);
  WriteResource(h);
  ReleaseResource(h);
  h = Get1Resource(kType, 1);
  EXPECT_EQ(**h, 'c');
  ReleaseResource(h);
}

TEST_F(Resources, RefusesWhatCannotBeDone) {
  const ResType kType = FOUR_CHAR_CODE("dATA");
  Handle loose = NewHandleClear(4);
  struct Case {
    const char* what;
    void (*call)(Handle);
    OSErr err;
  };
  // Each call gets a handle that was never added as a resource, and each must report resNotFound.
  for (const Case c : {Case{"changed, not a resource", ChangedResource, resNotFound},
                       Case{"written, not a resource", WriteResource, resNotFound},
                       Case{"released, not a resource", ReleaseResource, resNotFound},
                       Case{"loaded, not a resource", LoadResource, resNotFound}}) {
    c.call(loose);
    EXPECT_EQ(ResError(), c.err) << c.what;
  }
  // The program's own file takes no changes.
  Handle own = GetResource(kStringListType, -1000);
  ChangedResource(own);
  EXPECT_EQ(ResError(), resAttrErr);
  ReleaseResource(own);
  UseResFile(plat::resources::ApplicationFile());
  AddResource(loose, kType, 7, nullptr);
  EXPECT_EQ(ResError(), addResFailed);
  UseResFile(scratch);
  // Null, a duplicate ID, a handle that already is a resource.
  AddResource(nullptr, kType, 7, nullptr);
  EXPECT_EQ(ResError(), addResFailed);
  AddResource(loose, kType, 7, nullptr);
  EXPECT_EQ(ResError(), noErr);
  Handle other = NewHandleClear(1);
  AddResource(other, kType, 7, nullptr);
  EXPECT_EQ(ResError(), addResFailed);
  AddResource(loose, kType, 8, nullptr);
  EXPECT_EQ(ResError(), addResFailed);
  DisposeHandle(other);
}

TEST_F(Resources, ClosingAFileReleasesItsHandles) {
  const long blocks = plat::memory::LiveBlocks();
  // Opening a second scratch file makes it current.
  const SInt16 extra = plat::resources::OpenScratchFile();
  EXPECT_EQ(CurResFile(), extra);
  AddResource(NewHandleClear(16), FOUR_CHAR_CODE("dATA"), 1, nullptr);
  // The 16-byte handle is one live block owned by extra, and closing extra frees it.
  EXPECT_EQ(plat::memory::LiveBlocks(), blocks + 1);
  CloseResFile(extra);
  EXPECT_EQ(plat::memory::LiveBlocks(), blocks);
  // Closing falls back to the program's file, not to scratch, so scratch is made current again.
  EXPECT_EQ(CurResFile(), plat::resources::ApplicationFile());
  UseResFile(scratch);
  EXPECT_EQ(CurResFile(), scratch);
}

}  // namespace
