/*
 * Wraps Memory Manager and Resource Manager calls so that a lock taken at creation or loading can
 * be undone at disposal or release. The lock mode is passed again at each end. Passing the same
 * mode to both keeps the lock and unlock paired.
 */
#include "toolbox/kres.h"

#include "platform/memory.h"
#include "platform/resources.h"

void KRes::k_HandleLock(Handle h) {
  if (!h) return;
  // Made unpurgeable before it is locked, so the block cannot be purged while it is held.
  HNoPurge(h);
  // HLockHi moves the block high in the heap before locking it, keeping locked blocks away from
  // relocatable ones.
  HLockHi(h);
}

void KRes::k_HandleUnLock(Handle h) {
  if (!h) return;
  HPurge(h);
  HUnlock(h);
}

Handle KRes::k_NewHandle(UInt8 lockMode, SInt32 size) {
  Handle h = NewHandleClear(size);
  if (lockMode == kLockMode) k_HandleLock(h);
  return h;
}

void KRes::k_DisposHandle(UInt8 lockMode, Handle* h) {
  if (!h || !*h) return;
  if (lockMode == kLockMode) k_HandleUnLock(*h);
  // The caller's pointer is nulled below, so a second dispose through it does nothing.
  DisposeHandle(*h);
  *h = nullptr;
}

Handle KRes::k_GetResource(UInt8 lockMode, UInt8 searchFlag, UInt32 type, SInt16 id) {
  Handle h = searchFlag == kSearchAllFiles ? GetResource(type, id) : Get1Resource(type, id);
  if (h) {
    // LoadResource reads the data in again if the handle was purged and left empty.
    LoadResource(h);
    if (lockMode == kLockMode) k_HandleLock(h);
  }
  return h;
}

OSErr KRes::k_UpdateResource(Handle h) {
  if (!h) return -1;
  ChangedResource(h);
  if (const OSErr err = ResError(); err != noErr) return err;
  WriteResource(h);
  return ResError();
}

OSErr KRes::k_AddResource(Handle h, UInt32 type, SInt16 id, ConstStr255Param name) {
  if (!h) return -1;
  AddResource(h, type, id, name);
  if (const OSErr err = ResError(); err != noErr) return err;
  WriteResource(h);
  return ResError();
}

void KRes::k_ReleaseResource(UInt8 lockMode, Handle* h) {
  if (!h || !*h) return;
  if (lockMode == kLockMode) k_HandleUnLock(*h);
  // The pointer is nulled afterwards, so a second release through the same pointer does nothing.
  ReleaseResource(*h);
  *h = nullptr;
}
