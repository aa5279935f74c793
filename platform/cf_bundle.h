// CoreFoundation bundles and URLs, as far as finding the application's own location
// goes. The main bundle is the path given by --bundle, or else the running executable;
// the firmware file is looked for in the folder that holds it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/corefoundation.h"
#include "platform/files.h"

// A file URL: an absolute host path.
struct CFURLObject : CFObject {
  explicit CFURLObject(std::string p) : path(std::move(p)) {}
  const std::string path;
};
using CFURLRef = const CFURLObject*;

struct CFBundleObject : CFObject {
  explicit CFBundleObject(std::string p) : path(std::move(p)) {}
  const std::string path;
};
using CFBundleRef = CFBundleObject*;

// The running application's bundle; owned by the platform (not released by callers).
// Null when no usable path is known.
CFBundleRef CFBundleGetMainBundle();
// A new URL of the bundle itself (the caller releases it); null for a null bundle.
CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle);
// The FSRef of the entry the URL names. False when the URL is null, or nothing exists
// at its path, or the path is the root.
Boolean CFURLGetFSRef(CFURLRef url, FSRef* fsRef);

namespace plat::files {

// Takes `path` as the main bundle (made absolute and normal; a trailing "/" dropped).
// False, and the bundle unchanged, when it cannot be used as a path at all (empty, or
// the current folder is unknown for a relative path).
bool SetBundlePath(const std::string& path);
// Takes `folder` as the folder that holds the bundle: the firmware file is searched there
// (--bundle FOLDER/).
bool SetBundleFolder(const std::string& folder);
// Takes the running executable (the link /proc/self/exe resolved) as the main bundle:
// the default until --bundle names another.
void UseRunningExecutable();
// The main bundle's path; empty when none is known.
std::string BundlePath();
// With --firmware (or a bare FILE, or a file chosen in the window): the bundle lies in
// FILE's folder, and that folder's catalog lists FILE alone, so the system finds FILE
// whatever else lies beside it. A FILE whose name does not end in ".dat", or is longer
// than an FSSpec holds, is listed as kShownFirmwareName, and that name opens FILE. False
// for a path that cannot be used.
constexpr const char* kShownFirmwareName = "firmware.dat";
bool ShowFirmwareFile(const std::string& file);
// The file behind `name` in `folder` when the catalog shows it under another name (above);
// nothing for every other entry.
std::optional<std::string> ShownFilePath(const std::string& folder, std::string_view name);
// Whether `path` is the bundle taken as a name inside a folder (--bundle FOLDER, or
// --firmware): it need not exist, only its folder is used.
bool IsBundleInFolder(const std::string& path);
// The one entry that `folder`'s catalog lists (with --firmware), or nothing: all of them.
std::optional<std::string> OnlyEntryOf(const std::string& folder);

}  // namespace plat::files
