// QuickDraw: graphics ports with a font and size, text measuring, regions, port buffer
// flushing, pen movements (recorded so they can be checked) and offscreen worlds.
#pragma once

#include <vector>

#include "platform/mactypes.h"

constexpr SInt16 systemFont = 0;
constexpr SInt16 applFont = 1;

void GetPort(GrafPtr* port);
void SetPort(GrafPtr port);

void TextFont(SInt16 font);
void TextSize(SInt16 size);
SInt16 GetPortTextFont(CGrafPtr port);
SInt16 GetPortTextSize(CGrafPtr port);
// Width in pixels of a Pascal string in the current port's font and size.
SInt16 StringWidth(ConstStr255Param s);

RgnHandle NewRgn();
void DisposeRgn(RgnHandle rgn);
RgnHandle GetPortVisibleRegion(CGrafPtr port, RgnHandle visRgn);

Boolean QDIsPortBuffered(CGrafPtr port);
void QDFlushPortBuffer(CGrafPtr port, RgnHandle region);

void MoveTo(SInt16 h, SInt16 v);
void LineTo(SInt16 h, SInt16 v);

// Offscreen worlds.
using GWorldFlags = UInt32;
constexpr GWorldFlags useTempMem = 4;
struct OpaqueCTabHandle;
struct OpaqueGDHandle;
using CTabHandle = OpaqueCTabHandle*;
using GDHandle = OpaqueGDHandle*;
using QDErr = SInt16;
QDErr NewGWorld(GWorldPtr* offscreenGWorld, SInt16 pixelDepth, const Rect* boundsRect,
                CTabHandle cTable, GDHandle aGDevice, GWorldFlags flags);
void DisposeGWorld(GWorldPtr world);

// Text metrics. StringWidth measures with fixed per-character widths, the same for every
// font; at size 12 (and at size 0, the default size) a character is:
//   0 pixels  - control characters (bytes below 0x20) and DEL (0x7F);
//   3 pixels  - the narrow characters  i j l . , : ; ' ! |
//   4 pixels  - the space;
//   11 pixels - the wide characters  m w M W @
//   7 pixels  - every other byte;
//   and a character of several bytes (the program's texts are UTF-8) counts once: 14
//   pixels when it takes two columns on a terminal (Japanese), 7 otherwise.
// At another size the sum is scaled by size/12, truncated.
namespace plat::qd {

// One pen stroke of LineTo, in the port's local coordinates.
struct Line {
  Point from;
  Point to;
};

// What was drawn and flushed into a port, for tests.
const std::vector<Line>& Lines(CGrafPtr port);
int FlushCount(CGrafPtr port);
int UpdateCount(CGrafPtr port);  // UpdateDialog redraws of a dialog's port
// Regions alive right now (NewRgn without DisposeRgn).
long LiveRegions();
// Makes NewGWorld fail for temporary memory (flag useTempMem), for application memory
// (flags without it), or both, until turned off again.
void FailGWorldMemory(bool temporary, bool application);
// Whether an offscreen world's pixels came from temporary memory.
bool IsTemporaryMemory(GWorldPtr world);
// The size StringWidth would use for `size` (0: the default size 12).
SInt16 EffectiveSize(SInt16 size);

}  // namespace plat::qd
