// The USB vendor ID of every printer of this family. The system matches printers by it;
// the shell's printer list and the simulated printer's default take it from here.
#pragma once

#include "platform/mactypes.h"

inline constexpr UInt16 kPrinterVendorID = 0x7B2D;
