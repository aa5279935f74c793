/*
 * Numbers hold only SInt32 values; any other type is refused, with null on creation and false on
 * reading.
 */
#include "platform/cf_number.h"

CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType theType, const void* valuePtr) {
  if (theType != kCFNumberSInt32Type || !valuePtr) return nullptr;
  return new CFNumberObject(*static_cast<const SInt32*>(valuePtr));
}

Boolean CFNumberGetValue(CFNumberRef number, CFNumberType theType, void* valuePtr) {
  if (!number || theType != kCFNumberSInt32Type || !valuePtr) return false;
  *static_cast<SInt32*>(valuePtr) = number->value;
  return true;
}
