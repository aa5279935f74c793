#include "core/check_error.h"

#include "core/kalert.h"
#include "core/result_codes.h"

namespace {

// String lists of the stop alerts.
constexpr SInt16 kDeviceList = -2000;       // printer and its link
constexpr SInt16 kMemoryList = -2002;
constexpr SInt16 kRomFileList = -2003;
constexpr SInt16 kEnvironmentList = -2004;  // environment, system and common failures

struct Entry {
  UInt32 code;
  ErrorAlert alert;
};

// Every code with an alert. 0x0101, 0x0B00 and 0x8002 are known codes without one. In the
// device list the index is the low byte plus one up to 0x9008, the low byte itself from
// 0x900A on.
constexpr Entry kAlerts[] = {
    {kErrUSBService, {kEnvironmentList, 9}},
    {kErrMemory, {kMemoryList, 1}},
    {kErrRomFileOpen, {kRomFileList, 1}},
    {kErrFile0B02, {kRomFileList, 1}},
    {kErrRomFileData, {kRomFileList, 1}},
    {kErrFile0B04, {kRomFileList, 1}},
    {kErrRomFileSeek, {kRomFileList, 1}},
    {kErrNoRomFile, {kRomFileList, 1}},
    {kErrManyRomFiles, {kRomFileList, 2}},
    {kErrEnv0D07, {kEnvironmentList, 1}},
    {kErrClassicRunning, {kEnvironmentList, 8}},
    {kErrOSVersion, {kEnvironmentList, 2}},
    {kErrDevice9000, {kDeviceList, 1}},
    {kErrDevice9001, {kDeviceList, 2}},
    {kErrDevice9002, {kDeviceList, 3}},
    {kErrManyPrinters, {kEnvironmentList, 4}},
    {kErrNoPrinter, {kEnvironmentList, 3}},
    {kErrDevice9005, {kDeviceList, 6}},
    {kErrNoVersionKey, {kDeviceList, 7}},
    {kErrNoStatusKey, {kDeviceList, 8}},
    {kErrDevice9008, {kDeviceList, 9}},
    {kErrDeviceIDFormat, {kDeviceList, 10}},
    {kErrPrinterMode, {kEnvironmentList, 5}},
    {kErrUSBInterface, {kDeviceList, 12}},
    {kErrDevice900D, {kDeviceList, 13}},
    {kErrDevice900E, {kDeviceList, 14}},
    {kErrTransfer, {kEnvironmentList, 6}},
    {kErrRewrite, {kEnvironmentList, 7}},
};

constexpr UInt32 kEncodedBit = 0x80000000u;

}  // namespace

ErrorAlert ErrorAlertOf(UInt32 code) {
  for (const auto& e : kAlerts)
    if (e.code == code) return e.alert;
  return {0, 0};
}

void Check_Error(UInt32 code, ConstStr255Param /*text*/) {
  const ErrorAlert alert = ErrorAlertOf(code);
  if (alert.list != 0) KAlert::ShowStopAlert(alert.list, alert.index);
}

UInt32 kErr_Encode(UInt32 code) {
  return code == 0 || code == 0xFFFFFFFFu ? code : code | kEncodedBit;
}

UInt32 kErr_Decode(UInt32 code) {
  return code == 0 || code == 0xFFFFFFFFu ? code : code & ~kEncodedBit;
}

UInt32 kErr_Convert(UInt32 code, UInt32 match, UInt32 replacement) {
  return kErr_Decode(code) == match ? replacement : code;
}
