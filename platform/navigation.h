// Navigation Services' open-file dialog and the Apple Event descriptors that carry its
// default location and its answer, as far as choosing one file goes.
//
// Which file the user picks comes from a chooser installed at start-up (the headless
// UI's script answers it); without one, every open-file dialog is cancelled.
#pragma once

#include <functional>
#include <optional>
#include <vector>
#include <string>

#include "platform/files.h"

using DescType = FourCharCode;
constexpr DescType typeFSS = FOUR_CHAR_CODE("fss ");  // data: one FSSpec (sizeof(FSSpec))
constexpr DescType typeNull = FOUR_CHAR_CODE("null");

constexpr OSErr userCanceledErr = -128;
constexpr OSErr errAECoercionFail = -1700;

// A typed block of data in a Memory Manager handle; a null handle means no data.
struct AEDesc {
  DescType descriptorType;
  Handle dataHandle;
};
using AEDescList = AEDesc;

// A new descriptor holding a copy of `size` bytes. Results: noErr; memFullErr (result
// is then a null descriptor); paramErr (null result, or null data with a size).
OSErr AECreateDesc(DescType typeCode, const void* dataPtr, Size dataSize, AEDesc* result);
// A new descriptor of type `toType` from `desc`. Only a descriptor that already has that
// type coerces (into a copy). Results: noErr, errAECoercionFail, memFullErr, paramErr.
OSErr AECoerceDesc(const AEDesc* desc, DescType toType, AEDesc* result);
// Frees the data and makes the descriptor a null one. Result: noErr (also for a null
// descriptor), paramErr for a null pointer.
OSErr AEDisposeDesc(AEDesc* desc);

using NavDialogOptionFlags = UInt32;
constexpr NavDialogOptionFlags kNavDefaultNavDlogOptions = 0;

struct NavDialogOptions {
  UInt16 version;
  NavDialogOptionFlags dialogOptionFlags;
};

// The file types a dialog lists, in a Memory Manager handle.
struct NavTypeList {
  OSType componentSignature;  // '****': any creator
  SInt16 reserved;
  SInt16 osTypeCount;
  OSType osType[1];
};
using NavTypeListPtr = NavTypeList*;
using NavTypeListHandle = NavTypeListPtr*;

// The dialog's answer: with validRecord, `selection` is a typeFSS descriptor of the file.
struct NavReplyRecord {
  UInt16 version;
  Boolean validRecord;
  AEDescList selection;
};

// Event, preview and filter procedures are not offered: callers pass null.
using NavEventUPP = void*;
using NavPreviewUPP = void*;
using NavObjectFilterUPP = void*;

// Fills `options` with the platform's defaults. Results: noErr, paramErr.
OSErr NavGetDefaultDialogOptions(NavDialogOptions* options);
// Asks for one file. The reply is always initialised: on a choice it is valid and holds
// the file's FSSpec. Results: noErr (a file was chosen); userCanceledErr; fnfErr or
// bdNamErr (the chosen path names nothing usable: the reply is then not valid);
// memFullErr; paramErr (a null reply, or a procedure given).
OSErr NavGetFile(AEDesc* defaultLocation, NavReplyRecord* reply, NavDialogOptions* options,
                 NavEventUPP eventProc, NavPreviewUPP previewProc,
                 NavObjectFilterUPP filterProc, NavTypeListHandle typeList, void* callBackUD);
// Frees the reply's selection. Results: noErr, paramErr.
OSErr NavDisposeReply(NavReplyRecord* reply);

namespace plat::nav {

// What an open-file dialog was asked for: its starting folder (a host path, empty when
// none), the listed file types (host files carry no type: informative only) and flags.
struct Request {
  std::string startFolder;
  std::vector<OSType> fileTypes;
  NavDialogOptionFlags flags = 0;
};
// Answers one dialog: a host path, or nothing for Cancel.
using Chooser = std::function<std::optional<std::string>(const Request&)>;
// Installs the chooser (an empty one cancels every dialog).
void SetChooser(Chooser chooser);

}  // namespace plat::nav
