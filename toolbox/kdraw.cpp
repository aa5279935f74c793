/*
 * Creates an offscreen graphics world through NewGWorld, with a second attempt when the first
 * fails.
 */
#include "toolbox/kdraw.h"

#include "platform/quickdraw.h"

GWorldPtr KDraw::MakeOffscreen(SInt16 depth, Rect& bounds) {
  GWorldPtr world = nullptr;
  if (NewGWorld(&world, depth, &bounds, nullptr, nullptr, useTempMem) != noErr) {
    // Cleared before the retry so that the second attempt starts from null.
    world = nullptr;
    if (NewGWorld(&world, depth, &bounds, nullptr, nullptr, 0) != noErr) world = nullptr;
  }
  return world;
}
