// FSSpecs, and the data forks of open files: each open file is a host file descriptor
// (owned, closed with the entry) with its own mark, found by a small positive
// reference number.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <climits>
#include <memory>
#include <map>

#include "platform/files.h"
#include "platform/files/folders.h"
#include "platform/text.h"
#include "platform/run_end.h"
#include "platform/text/outside_text.h"
#include "platform/text/translate.h"

namespace plat::files {
namespace {

// More open files than this is surely a leak; the File Manager answers tmfoErr.
constexpr int kMaxOpenFiles = 256;

class HostFile {
 public:
  HostFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;
  ~HostFile() { ::close(fd_); }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  SInt32 mark = 0;
  SInt32 readEnd = 0;  // how far reads have found data: the file is at least this long

 private:
  int fd_;
  std::string path_;  // for the cause of a failed read
};

class OpenFiles {
 public:
  // Takes ownership of fd, opened from path; 0 when the table is full.
  SInt16 Add(int fd, const std::string& path) {
    for (int n = 1; n <= kMaxOpenFiles; ++n) {
      if (!files_.contains(SInt16(n))) {
        files_.emplace(SInt16(n), std::make_unique<HostFile>(fd, path));
        return SInt16(n);
      }
    }
    ::close(fd);
    return 0;
  }
  // Runs f(HostFile&); rfNumErr when the reference is not open.
  template <typename F>
  OSErr With(SInt16 refNum, F&& f) {
    auto it = files_.find(refNum);
    if (it == files_.end()) return rfNumErr;
    return f(*it->second);
  }
  OSErr Remove(SInt16 refNum) {
    return files_.erase(refNum) ? noErr : rfNumErr;
  }
  int Count() {
    return int(files_.size());
  }

 private:
  std::map<SInt16, std::unique_ptr<HostFile>> files_;
};

OpenFiles& Files() {
  static OpenFiles files;
  return files;
}

// The file's length, or -1 when it cannot be read.
off_t LengthOf(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? st.st_size : -1;
}

}  // namespace

int OpenFileCount() { return Files().Count(); }

}  // namespace plat::files

using namespace plat::files;

OSErr FSMakeFSSpec(SInt16 vRefNum, SInt32 dirID, ConstStr255Param name, FSSpec* spec) {
  if (!spec) return paramErr;
  if (OSErr err = CheckVolume(vRefNum); err != noErr) return err;
  const std::string leaf = plat::text::FromPascal(name);
  if (leaf.empty()) {
    // The folder's own FSSpec: its parent and its name.
    auto folder = FolderPath(dirID);
    if (!folder) return dirNFErr;
    spec->vRefNum = kHostVolume;
    spec->name[0] = 0;
    if (*folder == "/") {
      spec->parID = fsRtParID;
      return noErr;
    }
    std::string folderName;
    SplitPath(*folder, &spec->parID, &folderName);
    return StoreName(folderName, spec->name, kMaxSpecName) ? noErr : bdNamErr;
  }
  std::string path;
  if (OSErr err = ChildPath(dirID, leaf, &path); err != noErr) return err;
  if (!StoreName(leaf, spec->name, kMaxSpecName)) return bdNamErr;
  spec->vRefNum = kHostVolume;
  spec->parID = dirID;
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? noErr : fnfErr;
}

OSErr FSpOpenDF(const FSSpec* spec, SInt8 permission, SInt16* refNum) {
  if (!spec || !refNum) return paramErr;
  if (permission != fsCurPerm && permission != fsRdPerm) return permErr;
  if (OSErr err = CheckVolume(spec->vRefNum); err != noErr) return err;
  std::string path;
  if (OSErr err = ChildPath(spec->parID, plat::text::FromPascal(spec->name), &path); err != noErr) return err;
  // O_NONBLOCK: opening a FIFO or a device must never hang; only regular files are kept.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    const int error = errno;
    plat::run_end::NoteErrno(plat::text::Format(_("cannot open %s"), plat::text::EscapeOutsideText(path).c_str()), error);
    if (error == ENOENT || error == ENOTDIR) return fnfErr;
    return error == EACCES ? permErr : ioErr;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    plat::run_end::NoteErrno(plat::text::Format(_("cannot read %s"), plat::text::EscapeOutsideText(path).c_str()), errno);
    ::close(fd);
    return notAFileErr;
  }
  if (!S_ISREG(st.st_mode)) {
    plat::run_end::NoteCause(plat::text::Format(_("%s is not a regular file"), plat::text::EscapeOutsideText(path).c_str()));
    ::close(fd);
    return notAFileErr;
  }
  const SInt16 n = Files().Add(fd, path);
  if (n == 0) return tmfoErr;
  *refNum = n;
  return noErr;
}

OSErr SetFPos(SInt16 refNum, SInt16 posMode, SInt32 posOff) {
  return Files().With(refNum, [&](HostFile& file) -> OSErr {
    long long base = 0;
    switch (posMode) {
      case fsAtMark:
        return noErr;
      case fsFromStart:
        base = 0;
        break;
      case fsFromMark:
        base = file.mark;
        break;
      case fsFromLEOF:
        base = LengthOf(file.fd());
        if (base < 0) return ioErr;
        break;
      default:
        return paramErr;
    }
    const long long target = base + posOff;
    if (target < 0 || target > INT32_MAX) return posErr;
    // A position that reads have already passed is inside the file: the seek before each
    // read of a file read in order costs no look at its length.
    if (target <= file.readEnd) {
      file.mark = SInt32(target);
      return noErr;
    }
    const off_t length = LengthOf(file.fd());
    if (length < 0) return ioErr;
    if (target > length) {
      // Beyond the end the mark stops at the end, as far as a position can say.
      file.mark = SInt32(length > INT32_MAX ? INT32_MAX : length);
      return eofErr;
    }
    file.mark = SInt32(target);
    return noErr;
  });
}

OSErr GetFPos(SInt16 refNum, SInt32* filePos) {
  if (!filePos) return paramErr;
  return Files().With(refNum, [&](HostFile& file) -> OSErr {
    *filePos = file.mark;
    return noErr;
  });
}

OSErr FSRead(SInt16 refNum, SInt32* count, void* buffer) {
  if (!count) return paramErr;
  return Files().With(refNum, [&](HostFile& file) -> OSErr {
    if (*count < 0 || (*count > 0 && !buffer)) return paramErr;
    const SInt32 wanted = *count;
    // A mark never passes INT32_MAX: reads stop there as at an end of file.
    const SInt32 limit = SInt32(std::min<long long>(wanted, INT32_MAX - (long long)file.mark));
    SInt32 got = 0;
    auto* out = static_cast<char*>(buffer);
    while (got < limit) {
      const ssize_t n = ::pread(file.fd(), out + got, size_t(limit - got), off_t(file.mark) + got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        plat::run_end::NoteErrno(plat::text::Format(_("cannot read %s"), plat::text::EscapeOutsideText(file.path()).c_str()), errno);
        *count = got;
        file.mark += got;
        return ioErr;
      }
      if (n == 0) break;
      got += SInt32(n);
    }
    *count = got;
    file.mark += got;
    file.readEnd = std::max(file.readEnd, file.mark);
    return got < wanted ? eofErr : noErr;
  });
}

OSErr FSClose(SInt16 refNum) { return Files().Remove(refNum); }
