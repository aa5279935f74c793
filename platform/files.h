// File Manager over the host's POSIX file system: FSSpec-based opens of a file's data
// fork (read-only), positioning, reads and closes, the catalog listing of a folder by
// index, and FSRef/FSGetCatalogInfo for the bundle's own location.
//
// The whole host tree is one volume (kHostVolume). Folders get their IDs from a table
// that maps each folder's absolute path to a number the first time it is met and keeps
// that number for the rest of the run; the root folder is fsRtDirID. A name is one path
// component of at most 63 bytes (an FSSpec's limit); "/" and NUL never occur in it.
//
// Catalog order: a folder's entries, files and folders alike, sorted by name in
// ascending byte order ("." and ".." are not entries). Index 1 is the first of them.
//
// Every call is synchronous and may be made from any cooperative thread (threads.h).
#pragma once

#include <optional>
#include <string>

#include "platform/mactypes.h"

// File Manager result codes beyond those of mactypes.h.
constexpr OSErr ioErr = -36;
constexpr OSErr bdNamErr = -37;
constexpr OSErr posErr = -40;
constexpr OSErr tmfoErr = -42;
constexpr OSErr rfNumErr = -51;
constexpr OSErr permErr = -54;
constexpr OSErr nsvErr = -35;
constexpr OSErr dirNFErr = -120;
constexpr OSErr notAFileErr = -1302;

// Open permissions. The platform opens files for reading only.
constexpr SInt8 fsCurPerm = 0;
constexpr SInt8 fsRdPerm = 1;

// Positioning modes of SetFPos, with the platform's own numbers.
constexpr SInt16 fsAtMark = 0;     // offset ignored, the mark stays
constexpr SInt16 fsFromStart = 1;  // from the start of the file
constexpr SInt16 fsFromLEOF = 2;   // from the logical end of the file
constexpr SInt16 fsFromMark = 3;   // from the current mark

constexpr SInt16 kHostVolume = -1;  // the one volume: the host's file tree
constexpr SInt32 fsRtParID = 1;     // the parent of the root folder
constexpr SInt32 fsRtDirID = 2;     // the root folder "/"

// Makes the FSSpec of `name` in folder `dirID` of volume `vRefNum` (0 = kHostVolume).
// An empty name gives the folder's own FSSpec (its parent and its name). Results: noErr
// (the entry exists), fnfErr (the FSSpec is made but nothing has that name), nsvErr,
// dirNFErr, bdNamErr (a name longer than 63 bytes, or ".", "..", or holding "/"),
// paramErr (null pointer).
OSErr FSMakeFSSpec(SInt16 vRefNum, SInt32 dirID, ConstStr255Param name, FSSpec* spec);

// Opens the data fork (the file's bytes) read-only and yields a small positive reference
// number; the mark starts at 0. Results: noErr, fnfErr, notAFileErr (a folder or a
// special file: nothing that is not a regular file is opened), nsvErr, dirNFErr,
// bdNamErr, permErr (a permission other than fsCurPerm or fsRdPerm), tmfoErr (too many
// files open), ioErr, paramErr.
OSErr FSpOpenDF(const FSSpec* spec, SInt8 permission, SInt16* refNum);

// Moves the mark. Results: noErr; eofErr (beyond the end: the mark is set to the end);
// posErr (before the start, or beyond what a signed 32-bit position holds); paramErr (an
// unknown mode); rfNumErr (no such open file); ioErr.
OSErr SetFPos(SInt16 refNum, SInt16 posMode, SInt32 posOff);
// Reads the mark. Results: noErr, rfNumErr, paramErr.
OSErr GetFPos(SInt16 refNum, SInt32* filePos);
// Reads up to *count bytes at the mark into buffer and advances the mark; *count becomes
// the number read. Results: noErr; eofErr (the end came first, *count says how many
// were read); rfNumErr; paramErr (negative count or null pointer); ioErr.
OSErr FSRead(SInt16 refNum, SInt32* count, void* buffer);
// Closes an open file. Results: noErr, rfNumErr.
OSErr FSClose(SInt16 refNum);

// Catalog information block of PBGetCatInfoSync: only the fields this platform fills.
constexpr UInt8 kioFlAttribDirMask = 0x10;
struct CInfoPBRec {
  OSErr ioResult;
  StringPtr ioNamePtr;  // out: the entry's name; the buffer must hold 256 bytes
  SInt16 ioVRefNum;     // in: the volume (0 = kHostVolume)
  SInt16 ioFDirIndex;   // in: the 1-based catalog index of the entry
  SInt32 ioDirID;       // in: the folder listed; out: a folder entry's own ID, else 0
  UInt8 ioFlAttrib;     // out: kioFlAttribDirMask for a folder
  SInt32 ioFlParID;     // out: the folder that holds the entry
  UInt32 ioFlLgLen;     // out: a file's length in bytes (0 for a folder)
};
using CInfoPBPtr = CInfoPBRec*;

// Yields the entry at index ioFDirIndex of folder ioDirID. Results (also in ioResult):
// noErr; fnfErr once the index passes the last entry; nsvErr; dirNFErr; paramErr (an
// index below 1, or null pointers). A listing is read when index 1 is asked for and
// kept while the following indexes of the same folder are walked.
OSErr PBGetCatInfoSync(CInfoPBPtr pb);

// A reference to an existing entry: the folder that holds it and its name (up to 255
// bytes). Made by CFURLGetFSRef (platform/cf_bundle.h).
struct FSRef {
  SInt32 parID;
  Str255 name;
};
// Catalog information, names and parent references are not offered: callers pass null.
struct FSCatalogInfo;
struct HFSUniStr255;
using FSCatalogInfoBitmap = UInt32;
constexpr FSCatalogInfoBitmap kFSCatInfoNone = 0;

// Yields the FSSpec of the entry `ref` names: its volume, the ID of the folder that
// holds it and its name. Results: noErr; bdNamErr (the name does not fit an FSSpec's 63
// bytes); fnfErr (the entry is gone); dirNFErr; paramErr (a null ref, or any of
// catalogInfo, outName, parentRef not null, or whichInfo not kFSCatInfoNone).
OSErr FSGetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo,
                       FSCatalogInfo* catalogInfo, HFSUniStr255* outName, FSSpec* fsSpec,
                       FSRef* parentRef);

namespace plat::files {

// The folder's absolute path, when the ID is known.
std::optional<std::string> FolderPath(SInt32 dirID);
// The ID of the folder at an absolute path (registered on first use); nothing for a
// path that is not absolute.
std::optional<SInt32> FolderID(const std::string& absolutePath);
// The host path an FSSpec names; nothing when its folder is unknown or its name unusable.
std::optional<std::string> PathOf(const FSSpec& spec);
// Files open right now (for leak checks in tests).
int OpenFileCount();

}  // namespace plat::files
