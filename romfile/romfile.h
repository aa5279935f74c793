// The firmware file: located beside the application bundle by its name's ending ".dat",
// validated and read into the record. Result codes are those of app/result_codes.h.
#pragma once

#include "app/ut_rec.h"

// Locates, validates and reads the firmware file's header into the record.
UInt32 GetRomData(UT_REC* rec);

// Finds the firmware file beside the bundle, measures it and opens its data fork.
UInt32 OpenRomFile(UT_REC* rec, SInt16* refNum);
UInt32 kFile_SerchROMFile(SInt32 dirID, SInt16 vRefNum, StringPtr name);
UInt32 kFile_GetSize(FSSpec spec, UInt32* size);
UInt32 kFile_Seek(SInt16 refNum, SInt32 offset, SInt32 mode, SInt32* position);
UInt32 ReadRomFile(SInt16 refNum, SInt32* count, void* buffer);
UInt32 CloseRomFile(SInt16 refNum);
OSErr kFile_StdLoadOpen(FSSpec* spec, OSType fileType, SInt16 vRefNum, SInt32 dirID);
