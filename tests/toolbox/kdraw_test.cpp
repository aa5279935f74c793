// The offscreen world's fallback from temporary memory to the application heap, with a
// double of NewGWorld whose two heaps are exhausted as each case says.
#include <gtest/gtest.h>

#include <vector>

#include "platform/quickdraw.h"
#include "toolbox/kdraw.h"

namespace {

// Set before each call to MakeOffscreen; the NewGWorld double reads tempExhausted for requests
// that carry useTempMem and heapExhausted for those that don't, and fails that request with
// memFullErr.
bool tempExhausted = false;
bool heapExhausted = false;
// The flags of each NewGWorld call, in call order; cleared per case so the expected list covers
// only one MakeOffscreen call.
std::vector<GWorldFlags> attempts;
// Distinct non-null pointers that only tell which heap a returned world came from; nothing
// dereferences them.
OpaqueGWorldPtr* const kTempWorld = reinterpret_cast<OpaqueGWorldPtr*>(std::intptr_t{0x10});
OpaqueGWorldPtr* const kHeapWorld = reinterpret_cast<OpaqueGWorldPtr*>(std::intptr_t{0x20});
SInt16 seenDepth = 0;
Rect seenBounds{};

}  // namespace

// Records the flags, depth and bounds it receives and requires a null colour table and device. On
// an exhausted heap it still writes a non-null world before returning memFullErr, so the case
// where both heaps fail proves that MakeOffscreen returns null and not whatever a failed call left
// behind.
QDErr NewGWorld(GWorldPtr* world, SInt16 depth, const Rect* bounds, CTabHandle cTable,
                GDHandle device, GWorldFlags flags) {
  attempts.push_back(flags);
  seenDepth = depth;
  seenBounds = *bounds;
  EXPECT_EQ(cTable, nullptr);
  EXPECT_EQ(device, nullptr);
  const bool temp = (flags & useTempMem) != 0;
  if (temp ? tempExhausted : heapExhausted) {
    *world = reinterpret_cast<GWorldPtr>(std::intptr_t{0x99});  // garbage on failure
    return memFullErr;
  }
  *world = temp ? kTempWorld : kHeapWorld;
  return noErr;
}

namespace {

TEST(MakeOffscreen, FallsBackToTheApplicationHeapThenGivesUp) {
  struct Case {
    bool temp, heap;
    GWorldPtr world;
    std::vector<GWorldFlags> attempts;
  };
  // A temp request that succeeds makes one attempt, whatever the heap holds (fourth case); a temp
  // failure retries with flags 0; if both fail, the result is null after exactly two attempts.
  const Case cases[] = {
      {false, false, kTempWorld, {useTempMem}},
      {true, false, kHeapWorld, {useTempMem, 0}},
      {true, true, nullptr, {useTempMem, 0}},
      {false, true, kTempWorld, {useTempMem}},
  };
  for (const Case& c : cases) {
    tempExhausted = c.temp;
    heapExhausted = c.heap;
    attempts.clear();
    Rect bounds{0, 0, 40, 80};
    // Streaming the two flags names the failing case in the message.
    EXPECT_EQ(KDraw::MakeOffscreen(8, bounds), c.world) << c.temp << c.heap;
    EXPECT_EQ(attempts, c.attempts);
    // seenDepth and seenBounds keep only the last call's arguments, so these checks cover the
    // final attempt. Rect{0, 0, 40, 80} is top, left, bottom, right, which gives bottom 40 and
    // right 80.
    EXPECT_EQ(seenDepth, 8);
    EXPECT_EQ(seenBounds.bottom, 40);
    EXPECT_EQ(seenBounds.right, 80);
  }
}

}  // namespace
