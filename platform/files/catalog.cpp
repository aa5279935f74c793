// The catalog: a folder's entries by 1-based index in ascending byte order of their
// names, and the FSSpec of an entry named by an FSRef.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "platform/cf_bundle.h"
#include "platform/files.h"
#include "platform/files/folders.h"
#include "platform/text.h"
#include "platform/run_end.h"
#include "platform/text/outside_text.h"
#include "platform/text/translate.h"

namespace plat::files {
namespace {

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

// The names in a folder, sorted; false when the folder cannot be read.
bool ReadListing(const std::string& folder, std::vector<std::string>* names) {
  std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
  if (!dir) {
    plat::run_end::NoteErrno(plat::text::Format(_("cannot read the folder %s"), plat::text::EscapeOutsideText(folder).c_str()), errno);
    return false;
  }
  names->clear();
  // With --firmware, the firmware file's folder shows that file alone.
  if (auto only = OnlyEntryOf(folder)) {
    names->assign(1, *only);
    return true;
  }
  while (const dirent* e = ::readdir(dir.get())) {
    const std::string_view name(e->d_name);
    if (name != "." && name != "..") names->emplace_back(name);
  }
  // std::string compares as unsigned bytes: the catalog order is plain byte order.
  std::sort(names->begin(), names->end());
  return true;
}

// One listing is kept while a walk goes on: index 1 reads the folder afresh, later
// indexes of the same folder reuse it, so a walk sees one consistent catalog.
struct ListingCache {
  SInt32 dirID = 0;
  std::vector<std::string> names;
};

ListingCache& Cache() {
  static ListingCache cache;
  return cache;
}

}  // namespace
}  // namespace plat::files

using namespace plat::files;

OSErr PBGetCatInfoSync(CInfoPBPtr pb) {
  if (!pb) return paramErr;
  auto finish = [pb](OSErr err) { return pb->ioResult = err; };
  if (!pb->ioNamePtr || pb->ioFDirIndex < 1) return finish(paramErr);
  if (OSErr err = CheckVolume(pb->ioVRefNum); err != noErr) return finish(err);
  const SInt32 dirID = pb->ioDirID;
  auto folder = FolderPath(dirID);
  if (!folder) return finish(dirNFErr);

  std::string name;
  {
    ListingCache& cache = Cache();
    if (pb->ioFDirIndex == 1 || cache.dirID != dirID) {
      cache.dirID = 0;
      if (!ReadListing(*folder, &cache.names)) return finish(dirNFErr);
      cache.dirID = dirID;
    }
    if (std::size_t(pb->ioFDirIndex) > cache.names.size()) return finish(fnfErr);
    name = cache.names[std::size_t(pb->ioFDirIndex - 1)];
  }

  StoreName(name, pb->ioNamePtr, 255);
  std::string path;
  if (OSErr err = ChildPath(dirID, name, &path); err != noErr) return finish(err);
  struct stat st {};
  const bool known = ::stat(path.c_str(), &st) == 0;
  pb->ioFlParID = dirID;
  if (known && S_ISDIR(st.st_mode)) {
    pb->ioFlAttrib = kioFlAttribDirMask;
    pb->ioDirID = *FolderID(path);
    pb->ioFlLgLen = 0;
  } else {
    // A dangling link or an entry gone since the listing reads as an empty file.
    pb->ioFlAttrib = 0;
    pb->ioDirID = 0;
    pb->ioFlLgLen = known && st.st_size <= off_t(UINT32_MAX) ? UInt32(st.st_size) : 0;
  }
  return finish(noErr);
}

OSErr FSGetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo,
                       FSCatalogInfo* catalogInfo, HFSUniStr255* outName, FSSpec* fsSpec,
                       FSRef* parentRef) {
  if (!ref || whichInfo != kFSCatInfoNone || catalogInfo || outName || parentRef) {
    return paramErr;
  }
  auto folder = FolderPath(ref->parID);
  if (!folder) return dirNFErr;
  const std::string name = plat::text::FromPascal(ref->name);
  std::string path;
  if (OSErr err = ChildPath(ref->parID, name, &path); err != noErr) return err;
  struct stat st {};
  if (!IsBundleInFolder(path) && ::stat(path.c_str(), &st) != 0) {
    plat::run_end::NoteErrno(plat::text::Format(_("cannot find %s"), plat::text::EscapeOutsideText(path).c_str()), errno);
    return fnfErr;
  }
  if (!fsSpec) return noErr;
  FSSpec spec{};
  spec.vRefNum = kHostVolume;
  spec.parID = ref->parID;
  // An FSSpec holds 63 characters: a longer name is cut there. Its folder, which is what
  // the program's bundle is asked for, stays exact.
  StoreName(std::string_view(name).substr(0, kMaxSpecName), spec.name, kMaxSpecName);
  *fsSpec = spec;
  return noErr;
}
