// QuickDraw: graphics ports with a font and size, text measuring, regions, port buffer
// flushing, pen movements (recorded so they can be checked) and offscreen worlds.
#pragma once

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
