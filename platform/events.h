// Event Manager: the event record that the dialog loop and its filter exchange, and the
// tick clock. TickCount and Delay run on the clock backend chosen at start-up (real or
// virtual).
#pragma once

#include "platform/mactypes.h"

using EventKind = UInt16;
using EventModifiers = UInt16;

enum : EventKind {
  nullEvent = 0,
  mouseDown = 1,
  mouseUp = 2,
  keyDown = 3,
  keyUp = 4,
  autoKey = 5,
  updateEvt = 6,
  activateEvt = 8,
  osEvt = 15,
};

// Character codes in the low byte of a key event's message.
enum : UInt8 {
  kEnterCharCode = 3,
  kReturnCharCode = 13,
  kEscapeCharCode = 27,
};
constexpr UInt32 charCodeMask = 0x000000FF;

struct EventRecord {
  EventKind what;
  // Key events: the character code in the low byte. Update events: the window, as its
  // WindowRef converted to an integer (pointer-sized, so the reference survives the trip).
  unsigned long message;
  UInt32 when;       // ticks
  Point where;       // global coordinates of a mouse event
  EventModifiers modifiers;
};

// 1/60-second ticks since start-up.
UInt32 TickCount();
// Waits the given number of ticks; stores the tick count at the end in *finalTicks.
void Delay(unsigned long numTicks, unsigned long* finalTicks);

// The arrow cursor.
void InitCursor();
