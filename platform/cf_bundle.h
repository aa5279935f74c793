// CoreFoundation bundles and URLs, as far as finding the application's own location
// goes. The main bundle is the path given by --bundle, or else the running executable;
// the firmware file is looked for in the folder that holds it.
#pragma once

#include <string>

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
// Takes the running executable (the link /proc/self/exe resolved) as the main bundle:
// the default until --bundle names another.
void UseRunningExecutable();
// The main bundle's path; empty when none is known.
std::string BundlePath();

}  // namespace plat::files
