// The general open-file helper: the platform's open-file dialog, starting in a given
// folder and listing files of one type from any creator.
#include "platform/memory.h"
#include "platform/navigation.h"
#include "romfile/romfile.h"

OSErr kFile_StdLoadOpen(FSSpec* spec, OSType fileType, SInt16 vRefNum, SInt32 dirID) {
  FSSpec folder{};
  FSMakeFSSpec(vRefNum, dirID, nullptr, &folder);
  AEDesc location{};
  OSErr err = AECreateDesc(typeFSS, &folder, sizeof folder, &location);
  if (err != noErr) return err;

  NavDialogOptions options{};
  NavGetDefaultDialogOptions(&options);
  options.dialogOptionFlags = 1;

  auto typeList = reinterpret_cast<NavTypeListHandle>(NewHandleClear(sizeof(NavTypeList)));
  if (typeList) {
    (**typeList).componentSignature = FOUR_CHAR_CODE("****");
    (**typeList).osTypeCount = 1;
    (**typeList).osType[0] = fileType;
  }

  NavReplyRecord reply{};
  NavGetFile(&location, &reply, &options, nullptr, nullptr, nullptr, typeList, nullptr);
  if (typeList) DisposeHandle(reinterpret_cast<Handle>(typeList));
  AEDisposeDesc(&location);

  if (reply.selection.dataHandle) {
    AEDesc chosen{};
    err = AECoerceDesc(&reply.selection, typeFSS, &chosen);
    if (err != noErr) {
      // The reply is still released, so that a failed coercion loses nothing.
      NavDisposeReply(&reply);
      return err;
    }
    BlockMove(*chosen.dataHandle, spec, sizeof(FSSpec));
    AEDisposeDesc(&chosen);
  }
  return NavDisposeReply(&reply);
}
