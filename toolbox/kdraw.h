// Offscreen drawing worlds.
#pragma once

#include "platform/mactypes.h"

class KDraw {
 public:
  KDraw() = delete;

  // Kept with the class; nothing in this program calls it.
  // A new offscreen world of the depth and bounds, with its pixels in temporary memory or,
  // when that fails, in the application heap; null when both attempts fail.
  static GWorldPtr MakeOffscreen(SInt16 depth, Rect& bounds);
};
