// The folder table: each folder's absolute path gets an ID the first time it is met and
// keeps it for the rest of the run, so FSSpecs made early stay valid.
#include "platform/files/folders.h"
#include "platform/text.h"

#include <filesystem>
#include <map>
#include <vector>

#include "platform/cf_bundle.h"
#include "platform/files.h"

namespace plat::files {
namespace {

class FolderTable {
 public:
  SInt32 IdOf(const std::string& path) {
    if (path == "/") return fsRtDirID;
    auto it = ids_.find(path);
    if (it != ids_.end()) return it->second;
    // IDs below 16 are left to the root and its parent, as the catalog reserves them.
    const SInt32 id = SInt32(16 + paths_.size());
    paths_.push_back(path);
    ids_.emplace(path, id);
    return id;
  }

  std::optional<std::string> PathOf(SInt32 id) {
    if (id == fsRtDirID) return "/";
    if (id < 16 || std::size_t(id - 16) >= paths_.size()) return std::nullopt;
    return paths_[std::size_t(id - 16)];
  }

 private:
  std::map<std::string, SInt32> ids_;
  std::vector<std::string> paths_;
};

FolderTable& Table() {
  static FolderTable table;
  return table;
}

}  // namespace

bool UsableName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

bool StoreName(std::string_view name, unsigned char* dest, std::size_t capacity) {
  if (name.size() > capacity || name.size() > 255) return false;
  dest[0] = UInt8(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) dest[i + 1] = UInt8(name[i]);
  return true;
}

OSErr CheckVolume(SInt16 vRefNum) {
  return vRefNum == 0 || vRefNum == kHostVolume ? noErr : nsvErr;
}

OSErr ChildPath(SInt32 dirID, std::string_view name, std::string* path) {
  auto folder = Table().PathOf(dirID);
  if (!folder) return dirNFErr;
  if (!UsableName(name)) return bdNamErr;
  // A firmware file shown under another name (cf_bundle.h) is opened by that name.
  if (auto shown = ShownFilePath(*folder, name)) {
    *path = *shown;
    return noErr;
  }
  // Appended in place: GCC 12 in Release warns (-Wrestrict) on `"/" + std::string(...)`.
  const bool inRoot = *folder == "/";
  path->clear();
  if (!inRoot) path->append(*folder);
  path->push_back('/');
  path->append(name);
  return noErr;
}

bool SplitPath(const std::string& path, SInt32* parentID, std::string* name) {
  const std::filesystem::path p(path);
  if (!p.is_absolute() || path == "/") return false;
  const std::string parent = p.parent_path().string();
  *name = p.filename().string();
  if (name->empty()) return false;
  *parentID = Table().IdOf(parent);
  return true;
}

std::optional<std::string> FolderPath(SInt32 dirID) { return Table().PathOf(dirID); }

std::optional<SInt32> FolderID(const std::string& absolutePath) {
  const std::filesystem::path p(absolutePath);
  if (!p.is_absolute()) return std::nullopt;
  std::string normal = p.lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return Table().IdOf(normal);
}

std::optional<std::string> PathOf(const FSSpec& spec) {
  if (CheckVolume(spec.vRefNum) != noErr) return std::nullopt;
  std::string path;
  if (ChildPath(spec.parID, text::FromPascal(spec.name), &path) != noErr) return std::nullopt;
  return path;
}

}  // namespace plat::files
