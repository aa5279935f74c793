/*
 * Reverses the byte order of 16- and 32-bit values by shifting and masking.
 */
#include "toolbox/endian.h"

UInt16 SwapEndian_W(UInt16 value) { return UInt16((value >> 8) | (value << 8)); }

UInt32 SwapEndian_DW(UInt32 value) {
  // Each mask keeps one byte after its shift, so 0x11223344 becomes 0x44332211.
  return (value >> 24) | ((value >> 8) & 0x0000FF00u) | ((value << 8) & 0x00FF0000u) |
         (value << 24);
}
