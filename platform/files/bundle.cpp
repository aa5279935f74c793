// The main bundle: the path --bundle names, or the running executable (/proc/self/exe).
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <memory>

#include "platform/cf_bundle.h"
#include "platform/files/folders.h"
#include "platform/run_end.h"
#include "platform/text/outside_text.h"
#include "platform/text/translate.h"

namespace plat::files {
namespace {

struct BundleState {
  bool chosen = false;
  std::string path;
  bool inFolder = false;            // the bundle is a name inside a folder, not an entry
  std::string onlyFolder, onlyName;  // with --firmware: the folder lists this file alone
  std::string onlyPath;              // the file behind onlyName when it is shown renamed
  std::unique_ptr<CFBundleObject, void (*)(CFBundleObject*)> bundle{
      nullptr, [](CFBundleObject* b) { CFRelease(b); }};
};

BundleState& State() {
  static BundleState state;
  return state;
}

std::optional<std::string> Normalize(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(path, ec);
  if (ec) return std::nullopt;
  std::string normal = p.lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

std::string RunningExecutable() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.string();
}

}  // namespace

// The name the bundle takes inside a folder named by --bundle.
constexpr const char* kBundleName = "flushutil";

bool Choose(const std::string& path, bool folder);

bool SetBundlePath(const std::string& path) { return Choose(path, false); }

bool SetBundleFolder(const std::string& folder) { return Choose(folder, true); }

bool Choose(const std::string& path, bool folder) {
  auto normal = Normalize(path);
  if (!normal) return false;
  BundleState& s = State();
  s.chosen = true;
  s.inFolder = folder;
  s.path = folder ? (*normal == "/" ? "/" : *normal + "/") + kBundleName : *normal;
  s.onlyFolder.clear();
  s.onlyName.clear();
  s.onlyPath.clear();
  s.bundle.reset();
  return true;
}

bool ShowFirmwareFile(const std::string& file) {
  auto normal = Normalize(file);
  if (!normal) return false;
  const std::filesystem::path p(*normal);
  if (p.parent_path().empty() || p.filename().empty()) return false;
  BundleState& s = State();
  s.chosen = true;
  s.inFolder = true;
  s.onlyFolder = p.parent_path().string();
  s.onlyName = p.filename().string();
  s.onlyPath.clear();
  // The program looks for a name ending in ".dat" that an FSSpec holds: a file named
  // otherwise (a desktop's file service often names its copies freely) is shown under a
  // name that fits, and opening that name opens the file itself.
  if (!s.onlyName.ends_with(".dat") || s.onlyName.size() > std::size_t(kMaxSpecName)) {
    s.onlyPath = *normal;
    s.onlyName = kShownFirmwareName;
  }
  s.path = (s.onlyFolder == "/" ? "/" : s.onlyFolder + "/") + kBundleName;
  s.bundle.reset();
  return true;
}

bool IsBundleInFolder(const std::string& path) {
  BundleState& s = State();
  return s.inFolder && s.path == path;
}

std::optional<std::string> ShownFilePath(const std::string& folder, std::string_view name) {
  const BundleState& s = State();
  if (s.onlyPath.empty() || s.onlyFolder != folder || s.onlyName != name) return std::nullopt;
  return s.onlyPath;
}

std::optional<std::string> OnlyEntryOf(const std::string& folder) {
  BundleState& s = State();
  if (s.onlyName.empty() || s.onlyFolder != folder) return std::nullopt;
  return s.onlyName;
}

void UseRunningExecutable() {
  BundleState& s = State();
  s.chosen = false;
  s.path.clear();
  s.inFolder = false;
  s.onlyFolder.clear();
  s.onlyName.clear();
  s.onlyPath.clear();
  s.bundle.reset();
}

std::string BundlePath() {
  BundleState& s = State();
  if (!s.chosen) {
    s.chosen = true;
    s.path = Normalize(RunningExecutable()).value_or("");
  }
  return s.path;
}

}  // namespace plat::files

CFBundleRef CFBundleGetMainBundle() {
  const std::string path = plat::files::BundlePath();
  if (path.empty()) return nullptr;
  auto& s = plat::files::State();
  if (!s.bundle) s.bundle.reset(new CFBundleObject(path));
  return s.bundle.get();
}

CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle) {
  return bundle ? new CFURLObject(bundle->path) : nullptr;
}

Boolean CFURLGetFSRef(CFURLRef url, FSRef* fsRef) {
  if (!url || !fsRef) return false;
  struct stat st {};
  if (!plat::files::IsBundleInFolder(url->path) && ::stat(url->path.c_str(), &st) != 0) {
    plat::run_end::NoteErrno(plat::text::Format(_("cannot find %s"), plat::text::EscapeOutsideText(url->path).c_str()), errno);
    return false;
  }
  FSRef ref{};
  std::string name;
  if (!plat::files::SplitPath(url->path, &ref.parID, &name)) return false;
  if (!plat::files::StoreName(name, ref.name, 255)) return false;
  *fsRef = ref;
  return true;
}
