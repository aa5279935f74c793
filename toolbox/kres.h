// Handles and resources with one locking convention: lock mode 2 holds a handle locked
// (unpurgeable, locked high) from creation or loading to disposal or release; any other
// mode leaves it as the Memory Manager gives it.
// The class is kept with the helpers; nothing in this program calls it.
#pragma once

#include "platform/mactypes.h"

class KRes {
 public:
  KRes() = delete;

  static constexpr UInt8 kLockMode = 2;
  // k_GetResource's flag that searches every open resource file.
  static constexpr UInt8 kSearchAllFiles = 1;

  // HNoPurge then HLockHi; nothing for a null handle.
  static void k_HandleLock(Handle h);
  // HPurge then HUnlock; nothing for a null handle.
  static void k_HandleUnLock(Handle h);
  // A zero-filled handle (locked with mode 2); null when memory is short.
  static Handle k_NewHandle(UInt8 lockMode, SInt32 size);
  // Frees *h (unlocking it first with mode 2) and sets *h to null; nothing when h or *h
  // is null.
  static void k_DisposHandle(UInt8 lockMode, Handle* h);
  // The loaded resource (locked with mode 2), from every open file with flag 1, else from
  // the current file only; null when not found.
  static Handle k_GetResource(UInt8 lockMode, UInt8 searchFlag, UInt32 type, SInt16 id);
  // Marks the resource changed and writes it: -1 for a null handle, else the first
  // Resource Manager error (nothing is written when marking failed), or noErr.
  static OSErr k_UpdateResource(Handle h);
  // Adds the handle as a resource of the current file and writes it: -1 for a null
  // handle, else the first Resource Manager error, or noErr.
  static OSErr k_AddResource(Handle h, UInt32 type, SInt16 id, ConstStr255Param name);
  // Releases *h (unlocking it first with mode 2) and sets *h to null; nothing when h or *h
  // is null.
  static void k_ReleaseResource(UInt8 lockMode, Handle* h);
};
