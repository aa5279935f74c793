// Resource Manager: typed, numbered resources kept in resource files. The program's own
// file holds what the program hands over at start-up (its string lists, resources/); tests
// can open more files on top of it. Files form a chain:
// the one opened last is searched first, the program's own file last.
#pragma once

#include <vector>

#include "platform/mactypes.h"

// Resource Manager errors reported by ResError.
constexpr OSErr resFNotFound = -193;   // no open resource file has that reference number
constexpr OSErr addResFailed = -194;   // the resource could not be added
constexpr OSErr resAttrErr = -198;     // the file does not accept changes

constexpr ResType kStringListType = FOUR_CHAR_CODE("STR#");

// Entry `index` (from 1) of string list `strListID` in theString; the empty string when
// no open file has the list or the list has no such entry. Allocates nothing.
void GetIndString(Str255 theString, SInt16 strListID, SInt16 index);

// The resource's handle, loaded, searching every file of the chain from the current one
// down; null (ResError resNotFound) when none has it. The same handle is returned until
// the resource is released.
Handle GetResource(ResType theType, SInt16 theID);
// As GetResource, in the current file only.
Handle Get1Resource(ResType theType, SInt16 theID);
// Makes sure the resource's data is in memory (ResError resNotFound for any other handle).
void LoadResource(Handle theResource);
// Frees the resource's handle; unwritten changes are lost. Other handles are ignored
// (ResError resNotFound).
void ReleaseResource(Handle theResource);
// Marks the resource as changed (resAttrErr when its file does not accept changes,
// resNotFound for any other handle).
void ChangedResource(Handle theResource);
// Stores a changed resource's handle data into its file (noErr when nothing changed).
void WriteResource(Handle theResource);
// Makes `theData` a new resource of the current file, changed and not yet written;
// addResFailed when the file does not accept changes, the handle is null or already a
// resource, or the type and ID are taken in that file.
void AddResource(Handle theData, ResType theType, SInt16 theID, ConstStr255Param name);
// The result of the last Resource Manager call.
OSErr ResError();
// The reference number of the current resource file.
SInt16 CurResFile();
// Makes an open file current (resFNotFound, and no change, for an unknown number).
void UseResFile(SInt16 refNum);
// Closes a file that was opened on top of the program's own one, releasing its resources'
// handles; the program's own file stays open.
void CloseResFile(SInt16 refNum);

namespace plat::resources {

// The reference number of the program's own resource file.
SInt16 ApplicationFile();
// Opens a new, empty resource file in memory on top of the chain and makes it current;
// it accepts changes. Returns its reference number.
SInt16 OpenScratchFile();
// Registers a resource of the program's own file (the program's resources at start-up,
// before the system runs). Replaces one with the same type and ID.
void AddBuiltin(ResType type, SInt16 id, std::vector<unsigned char> data);
// A string list in its stored form: a big-endian 16-bit count, then Pascal strings.
std::vector<unsigned char> PackStringList(const std::vector<std::vector<unsigned char>>& items);

// Where a text came from: the string list and index of the last GetIndString call, when
// that call gave exactly `text`; 0 and 0 otherwise (a text the program made itself). The
// alerts name their text's source in the transcript with it.
struct StringSource {
  SInt16 list = 0;
  SInt16 index = 0;
};
StringSource SourceOf(ConstStr255Param text);

}  // namespace plat::resources
