// Navigation Services over a chooser, and Apple Event descriptors in Memory Manager
// handles.
#include "platform/navigation.h"

#include <filesystem>
#include <sys/stat.h>

#include "platform/files/folders.h"
#include "platform/memory.h"

namespace plat::nav {
namespace {

// Holds the one chooser that NavGetFile asks. While none is installed the slot tests false, and
// NavGetFile answers userCanceledErr.
struct ChooserSlot {
  Chooser chooser;
};

ChooserSlot& Slot() {
  static ChooserSlot slot;
  return slot;
}

// The host path of a folder's FSSpec (the root's has no name); empty when unknown.
std::string FolderOf(const FSSpec& folder) {
  // The root's own FSSpec (parent fsRtParID, empty name) would be refused by ChildPath as an
  // unusable name, so it is answered here.
  if (folder.parID == fsRtParID && folder.name[0] == 0) return std::string(1, '/');
  return plat::files::PathOf(folder).value_or(std::string());
}

}  // namespace

void SetChooser(Chooser chooser) {
  Slot().chooser = std::move(chooser);
}

}  // namespace plat::nav

// The result owns a new handle holding a copy of the dataSize bytes. It is reset to typeNull
// first, so after any failure the caller holds nothing to dispose. Zero bytes give an empty handle
// of the given type.
OSErr AECreateDesc(DescType typeCode, const void* dataPtr, Size dataSize, AEDesc* result) {
  if (!result) return paramErr;
  *result = AEDesc{typeNull, nullptr};
  if (dataSize < 0 || (dataSize > 0 && !dataPtr)) return paramErr;
  Handle h = NewHandleClear(dataSize);
  if (!h) return memFullErr;
  if (dataSize > 0) BlockMove(dataPtr, *h, dataSize);
  *result = AEDesc{typeCode, h};
  return noErr;
}

OSErr AECoerceDesc(const AEDesc* desc, DescType toType, AEDesc* result) {
  if (!desc || !result) return paramErr;
  *result = AEDesc{typeNull, nullptr};
  // Only a descriptor already of toType coerces, into an independent copy of its bytes; any other
  // type fails.
  if (desc->descriptorType != toType || !desc->dataHandle) return errAECoercionFail;
  return AECreateDesc(toType, *desc->dataHandle, GetHandleSize(desc->dataHandle), result);
}

OSErr AEDisposeDesc(AEDesc* desc) {
  if (!desc) return paramErr;
  // The descriptor is left as typeNull with no handle, so a second dispose frees nothing and
  // returns noErr.
  if (desc->dataHandle) DisposeHandle(desc->dataHandle);
  *desc = AEDesc{typeNull, nullptr};
  return noErr;
}

OSErr NavGetDefaultDialogOptions(NavDialogOptions* options) {
  if (!options) return paramErr;
  *options = NavDialogOptions{0, kNavDefaultNavDlogOptions};
  return noErr;
}

OSErr NavGetFile(AEDesc* defaultLocation, NavReplyRecord* reply, NavDialogOptions* options,
                 NavEventUPP eventProc, NavPreviewUPP previewProc,
                 NavObjectFilterUPP filterProc, NavTypeListHandle typeList, void*) {
  if (!reply) return paramErr;
  *reply = NavReplyRecord{0, false, AEDesc{typeNull, nullptr}};
  // Only the start folder, the type list and the option flags reach the chooser; event, preview
  // and filter procedures are refused.
  if (eventProc || previewProc || filterProc) return paramErr;

  using plat::nav::FolderOf;
  plat::nav::Request request;
  // The start folder comes only from a typeFSS descriptor whose handle is exactly one FSSpec long;
  // anything else leaves it unset.
  if (defaultLocation && defaultLocation->descriptorType == typeFSS &&
      defaultLocation->dataHandle &&
      GetHandleSize(defaultLocation->dataHandle) == Size(sizeof(FSSpec))) {
    FSSpec folder;
    BlockMove(*defaultLocation->dataHandle, &folder, sizeof folder);
    request.startFolder = FolderOf(folder);
  }
  if (typeList && *typeList) {
    const NavTypeList& list = **typeList;
    // The handle holds osTypeCount types; the struct declares room for one.
    const Size room = (GetHandleSize(reinterpret_cast<Handle>(typeList)) -
                       Size(offsetof(NavTypeList, osType))) / Size(sizeof(OSType));
    // If osTypeCount claims 5 types but the handle has room for 3, only 3 are read.
    const Size count = list.osTypeCount < room ? list.osTypeCount : room;
    for (Size i = 0; i < count; ++i) {
      OSType t;
      // Each type is copied byte by byte from its own offset, because entries after the first lie
      // past the declared array.
      BlockMove(reinterpret_cast<const char*>(*typeList) + offsetof(NavTypeList, osType) +
                    i * Size(sizeof(OSType)),
                &t, sizeof t);
      request.fileTypes.push_back(t);
    }
  }
  if (options) request.flags = options->dialogOptionFlags;

  // A copy: the chooser may install another while it runs.
  const plat::nav::Chooser chooser = plat::nav::Slot().chooser;
  const std::optional<std::string> chosen = chooser ? chooser(request) : std::nullopt;
  if (!chosen) return userCanceledErr;

  std::error_code ec;
  const std::filesystem::path path = std::filesystem::absolute(*chosen, ec);
  if (ec) return fnfErr;
  // For example, "a/b/" chosen from working folder "/home/u" becomes "/home/u/a/b". SplitPath
  // needs this absolute, normal form, and it refuses "/" (fnfErr).
  std::string normal = path.lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  SInt32 parID = 0;
  std::string name;
  struct stat st {};
  if (::stat(normal.c_str(), &st) != 0 || !plat::files::SplitPath(normal, &parID, &name)) {
    return fnfErr;
  }
  FSSpec spec{};
  spec.vRefNum = kHostVolume;
  spec.parID = parID;
  // A name over 63 bytes cannot be an FSSpec's, so the reply stays invalid.
  if (!plat::files::StoreName(name, spec.name, plat::files::kMaxSpecName)) return bdNamErr;
  if (OSErr err = AECreateDesc(typeFSS, &spec, sizeof spec, &reply->selection); err != noErr) {
    return err;
  }
  reply->validRecord = true;
  return noErr;
}

OSErr NavDisposeReply(NavReplyRecord* reply) {
  if (!reply) return paramErr;
  reply->validRecord = false;
  return AEDisposeDesc(&reply->selection);
}
