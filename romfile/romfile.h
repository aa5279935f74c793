// The firmware file: located beside the application bundle by its name's ending ".dat",
// validated and read into the record. Result codes are those of core/result_codes.h.
//
// File layout: a header of little-endian 32-bit words, then the firmware data.
//   word 0 magic (kRomMagicNumber) | word 1 header size (36 + 32 x N) | word 2 data size |
//   word 3 name count N (at least 1) | N model names, 32 bytes each | version, 8 bytes |
//   PD flag (low byte) | flush time in seconds | USB product ID (low 16 bits) | data
// (docs/firmware-file.md describes it with an example.)
#pragma once

#include "core/ut_rec.h"

constexpr UInt32 kRomMagicNumber = 9365;    // 0x2495, bytes 95 24 00 00
constexpr UInt32 kRomFixedHeaderSize = 36;  // header size without the names
constexpr UInt32 kRomNameFieldSize = 32;    // bytes of one model-name field
constexpr UInt32 kRomVersionFieldSize = 8;  // bytes of the version field
constexpr UInt32 kRomMinFileSize = 69;      // one name, a 68-byte header, one data byte

// Locates, validates and reads the firmware file's header into the record, then closes
// the file. Results: 0; kErrRomFileOpen or kErrNoRomFile (from OpenRomFile);
// kErrRomFileData for every other failure. A file naming more than ten models loads
// with the first ten names stored.
UInt32 GetRomData(UT_REC* rec);

// Field readers over the header block (32-bit words in file order) at word `index`.
// Each returns 0 and reads only the field it is named after; the caller makes sure the
// field lies inside the block. With a null block the numeric readers of the sizes, the
// magic number and the count store 0; the others store nothing.
UInt32 GetMagicNumber(const UInt32* block, UInt32* value, SInt16 index);
UInt32 GetROMInfoSize(const UInt32* block, UInt32* value, SInt16 index);
UInt32 GetROMDataSize(const UInt32* block, UInt32* value, SInt16 index);
UInt32 GetPrinterNameCnt(const UInt32* block, UInt32* value, SInt16 index);
// Text up to the first NUL of the 32-byte field; all 32 bytes when it holds no NUL.
UInt32 GetPrinterName(const UInt32* block, StringPtr name, SInt16 index);
// Text up to the first NUL of the 8-byte field; all 8 bytes when it holds no NUL.
UInt32 GetROMVersion(const UInt32* block, StringPtr version, SInt16 index);
// The least significant byte of the word.
UInt32 GetPDflag(const UInt32* block, UInt8* flag, SInt16 index);
UInt32 GetFlushTime(const UInt32* block, UInt32* seconds, SInt16 index);
// The low 16 bits of the word.
UInt32 GetProductID(const UInt32* block, SInt16* productID, SInt16 index);

// Finds the firmware file beside the bundle, measures it and opens its data fork into
// *refNum (the caller closes it). Sets romFileSpec and romFileSize. Results: 0,
// kErrNoRomFile (no bundle location, or no entry ending in ".dat"), kErrRomFileOpen (68
// bytes or shorter, not measurable, or not openable).
UInt32 OpenRomFile(UT_REC* rec, SInt16* refNum);
// Walks folder dirID of volume vRefNum in catalog order for names ending in ".dat"
// (exact, lower case), stopping at the second. The first one's name goes to `name` (an
// FSSpec name: at most 63 characters; a longer first match leaves `name` empty).
// Results: 0, kErrNoRomFile (none), kErrManyRomFiles (two or more).
UInt32 kFile_SerchROMFile(SInt32 dirID, SInt16 vRefNum, StringPtr name);
// The length of the file's data fork. Results: 0; kErrRomFileOpen (not openable:
// *size untouched); kErrSeekMode or kErrRomFileSeek from kFile_Seek (*size then 0).
UInt32 kFile_GetSize(FSSpec spec, UInt32* size);
// Positions an open file. mode 1: from the start, 2: from the current position, 3: from
// the end; *position receives the new absolute position. Results: 0, kErrSeekMode (any
// other mode, which is handed to the File Manager as it is), kErrRomFileSeek.
UInt32 kFile_Seek(SInt16 refNum, SInt32 offset, SInt32 mode, SInt32* position);
// Reads up to *count bytes; *count becomes the number read (fewer at the end of the
// file). Results: 0, kErrRomFileData (the read failed).
UInt32 ReadRomFile(SInt16 refNum, SInt32* count, void* buffer);
// Closes a file; 0 is ignored. Result: always 0.
UInt32 CloseRomFile(SInt16 refNum);
// Reads the firmware file the loader located (rec->romFileSpec) from its start: up to
// *count bytes into `buffer`; *count becomes the number read. Results: 0, kErrRomFileOpen
// (not openable: *count then 0), kErrRomFileData (the read failed).
UInt32 ReadWholeRomFile(const UT_REC* rec, void* buffer, SInt32* count);
// Kept with the file helpers; nothing in this program calls it.
// Asks the user for a file of type fileType, starting in folder dirID of volume vRefNum;
// a chosen file's FSSpec goes to *spec (untouched on Cancel). Results: a File Manager,
// Apple Event or Navigation Services error, or noErr.
OSErr kFile_StdLoadOpen(FSSpec* spec, OSType fileType, SInt16 vRefNum, SInt32 dirID);
