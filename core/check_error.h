// Result codes shown to the user, and the marking of a code as encoded (bit 31).
#pragma once

#include "platform/mactypes.h"

// Shows the stop alert of a known code (see check_error.cpp) and returns once the user
// has dismissed it; 0, codes without an alert and unknown codes show nothing. `text` is
// accepted and ignored.
void Check_Error(UInt32 code, ConstStr255Param text);

// kErr_Encode, kErr_Decode and kErr_Convert complete the code convention; nothing in
// this program calls them.
// The code with bit 31 set; 0 and 0xFFFFFFFF come back unchanged.
UInt32 kErr_Encode(UInt32 code);
// The code with bit 31 cleared; 0 and 0xFFFFFFFF come back unchanged.
UInt32 kErr_Decode(UInt32 code);
// `replacement` when the decoded code equals `match`, else `code` as it came.
UInt32 kErr_Convert(UInt32 code, UInt32 match, UInt32 replacement);

// The alert of a code: string list and index, or list 0 for none.
struct ErrorAlert {
  SInt16 list;
  SInt16 index;
};
ErrorAlert ErrorAlertOf(UInt32 code);
