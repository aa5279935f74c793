// String lists of the Resource Manager (missing list or index: an empty string).
#pragma once

#include "platform/mactypes.h"

void GetIndString(Str255 theString, SInt16 strListID, SInt16 index);
