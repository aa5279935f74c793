// Internals of the File Manager: the folder table and the checks on names and volumes
// that every call shares.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/mactypes.h"

namespace plat::files {

constexpr int kMaxSpecName = 63;  // the longest name an FSSpec holds

// Whether `name` can be one component of a host path: not empty, not "." or "..", no
// "/" and no NUL.
bool UsableName(std::string_view name);
// Copies `name` into a Pascal string of at most `capacity` characters; false (and
// nothing written) when it does not fit.
bool StoreName(std::string_view name, unsigned char* dest, std::size_t capacity);
// noErr for volume 0 or kHostVolume, nsvErr otherwise.
OSErr CheckVolume(SInt16 vRefNum);
// The path of `name` inside folder `dirID`, or the error: dirNFErr (unknown folder),
// bdNamErr (unusable name).
OSErr ChildPath(SInt32 dirID, std::string_view name, std::string* path);
// The folder that holds an absolute, normal path (the root's parent is fsRtParID) and
// the path's last component. False for the root and for relative paths.
bool SplitPath(const std::string& path, SInt32* parentID, std::string* name);

}  // namespace plat::files
