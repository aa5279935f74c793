// Memory Manager: zero-filled pointer blocks and relocatable handles with lock and purge
// states. Tests can observe those states, count live blocks and make allocations fail.
#pragma once

#include "platform/mactypes.h"

// A zero-filled block of `size` bytes; null when memory is short (MemError: memFullErr).
Ptr NewPtrClear(Size size);
void DisposePtr(Ptr p);
// Copies `count` bytes; the blocks may overlap.
void BlockMove(const void* src, void* dest, Size count);

// A zero-filled handle; null when memory is short.
Handle NewHandleClear(Size size);
void DisposeHandle(Handle h);
Size GetHandleSize(Handle h);
void HLockHi(Handle h);
void HUnlock(Handle h);
void HNoPurge(Handle h);
void HPurge(Handle h);
// The result of the last Memory Manager call.
OSErr MemError();

namespace plat::memory {

bool IsLocked(Handle h);
bool IsPurgeable(Handle h);
// Pointer blocks and handles alive right now.
long LiveBlocks();
// Makes the next `count` allocations (pointers and handles) fail; 0 turns it off.
void FailNextAllocations(int count);

}  // namespace plat::memory
