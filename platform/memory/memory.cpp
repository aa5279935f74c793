/*
 * Implements the Memory Manager on calloc: pointers are plain zero-filled blocks, and handles are
 * the address of a HandleBlock's data field. Every allocation and dispose updates the shared live
 * count and the last error that MemError reports, and an armed failure count makes the next
 * allocations fail before any memory is taken.
 */
#include "platform/memory.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// A handle points at the master pointer, the first member of its block.
struct HandleBlock {
  char* data;
  Size size;
  bool locked;
  bool purgeable;
};

std::atomic<long> live{0};
std::atomic<int> failures{0};
OSErr lastError = noErr;  // the latest call's result, for every cooperative thread

// Spends one armed failure; when another thread changed the count first, compare_exchange_weak
// reloads n and the loop retries, so each armed failure is used exactly once and a count of 0
// stops the loop.
bool AllocationFails() {
  int n = failures.load();
  while (n > 0) {
    if (failures.compare_exchange_weak(n, n - 1)) return true;
  }
  return false;
}

HandleBlock* BlockOf(Handle h) { return reinterpret_cast<HandleBlock*>(h); }

}  // namespace

Ptr NewPtrClear(Size size) {
  if (size < 0 || AllocationFails()) {
    lastError = memFullErr;
    return nullptr;
  }
  // A zero size still asks for one byte, so an empty block is a real pointer rather than a null
  // that would read as memFullErr.
  Ptr p = static_cast<Ptr>(std::calloc(1, size > 0 ? std::size_t(size) : 1));
  lastError = p ? noErr : memFullErr;
  if (p) ++live;
  return p;
}

void DisposePtr(Ptr p) {
  if (p) {
    std::free(p);
    --live;
  }
  lastError = noErr;
}

void BlockMove(const void* src, void* dest, Size count) {
  if (count > 0) std::memmove(dest, src, std::size_t(count));
}

Handle NewHandleClear(Size size) {
  if (size < 0 || AllocationFails()) {
    lastError = memFullErr;
    return nullptr;
  }
  // If either allocation fails, the partial block is deleted here and never counted; deleting a
  // null block does nothing.
  auto* block = new (std::nothrow) HandleBlock{nullptr, size, false, false};
  if (block) block->data = static_cast<char*>(std::calloc(1, size > 0 ? std::size_t(size) : 1));
  if (!block || !block->data) {
    delete block;
    lastError = memFullErr;
    return nullptr;
  }
  ++live;
  lastError = noErr;
  return &block->data;
}

void DisposeHandle(Handle h) {
  if (h) {
    HandleBlock* block = BlockOf(h);
    std::free(block->data);
    delete block;
    --live;
  }
  lastError = noErr;
}

Size GetHandleSize(Handle h) { return h ? BlockOf(h)->size : 0; }
void HLockHi(Handle h) { if (h) BlockOf(h)->locked = true; }
void HUnlock(Handle h) { if (h) BlockOf(h)->locked = false; }
void HNoPurge(Handle h) { if (h) BlockOf(h)->purgeable = false; }
void HPurge(Handle h) { if (h) BlockOf(h)->purgeable = true; }
OSErr MemError() { return lastError; }

namespace plat::memory {

bool IsLocked(Handle h) { return h && BlockOf(h)->locked; }
bool IsPurgeable(Handle h) { return h && BlockOf(h)->purgeable; }
long LiveBlocks() { return live.load(); }
// A negative count is stored as 0, turning failures off.
void FailNextAllocations(int count) { failures.store(count > 0 ? count : 0); }

}  // namespace plat::memory
