#include "tests/update/fake_link.h"

#include <algorithm>
#include <cstring>

#include "core/kalert.h"
#include "core/result_codes.h"
#include "platform/events.h"
#include "romfile/romfile.h"
#include "toolbox/dlg_util.h"
#include "ui/dialog_state.h"
#include "usb/usb.h"

namespace fake {

Link link;
File file;
Screen screen;

// Assigning value-initialized records restores every header default, for example link.idle back to
// {0, "80"} and file.failingRead back to -1.
void Reset() {
  link = Link{};
  file = File{};
  screen = Screen{};
}

std::vector<SInt16> Values(const std::vector<Shown>& shown) {
  std::vector<SInt16> values;
  for (const Shown& s : shown) values.push_back(s.value);
  return values;
}

// The fakes shown ignore their dialog argument, so this address serves only as a stable handle
// that GetDialogWindow hands back as a window.
DialogRef TheDialog() { return reinterpret_cast<DialogRef>(&screen); }

namespace {

// With openResults {kErrUSBInterface}, the first open fails and every later one gets the fallback
// kErrNone.
template <typename T>
T Next(std::deque<T>& queue, T fallback) {
  if (queue.empty()) return fallback;
  T value = queue.front();
  queue.pop_front();
  return value;
}

// The length byte holds at most 255, so longer text is cut. dest must have room for 256 bytes.
void SetPString(unsigned char* dest, const std::string& text) {
  dest[0] = UInt8(std::min<std::size_t>(text.size(), 255));
  std::memcpy(dest + 1, text.data(), dest[0]);
}

std::string FromPString(const unsigned char* p) {
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// The file's one reference number while it is open.
constexpr SInt16 kRef = 7;

// The bytes are recorded before the result is taken, so writes and the log include attempts that
// fail.
UInt32 Write(const void* data, SInt32 size) {
  const auto* bytes = static_cast<const UInt8*>(data);
  link.writes.emplace_back(bytes, bytes + size);
  link.log.push_back("write");
  return Next<UInt32>(link.writeResults, kErrNone);
}

}  // namespace
}  // namespace fake

using fake::file;
using fake::link;
using fake::screen;

UInt32 FindUSBDevice(UT_REC*) {
  link.log.push_back("find");
  return link.findResult;
}

UInt32 OpenUSBPort(UT_REC*) {
  link.log.push_back("open");
  UInt32 result = fake::Next<UInt32>(link.openResults, kErrNone);
  // Only a successful open counts, while CloseUSBPort always subtracts one, so openPorts reads 0
  // only when opens and closes balance.
  if (result == kErrNone) ++link.openPorts;
  return result;
}

UInt32 CloseUSBPort(UT_REC*) {
  link.log.push_back("close");
  --link.openPorts;
  return kErrNone;
}

UInt32 GetPrinterInfo(UT_REC* rec) {
  link.log.push_back("id");
  // On a failed read, the status, model and version in the record are left as they were.
  fake::Reply reply = fake::Next(link.replies, link.idle);
  if (reply.result == kErrNone) {
    fake::SetPString(rec->devStatus, reply.status);
    fake::SetPString(rec->devModel, link.model);
    fake::SetPString(rec->devVersion, link.version);
  }
  return reply.result;
}

UInt32 SendDataCommand(UT_REC*, const void* data, SInt32 size) { return fake::Write(data, size); }

UInt32 RomDataSend(UT_REC*, const void* data, SInt32* size) { return fake::Write(data, *size); }

void ShowMessage(DialogRef, SInt16 message) { screen.messages.push_back({TickCount(), message}); }

// Bar number 1 records into bar1, and any other number records into bar2.
void ReNewalProgress(UT_REC*, SInt16 bar, SInt16 value) {
  (bar == 1 ? screen.bar1 : screen.bar2).push_back({TickCount(), value});
}

void kFlushWindow(WindowRef) { ++screen.flushes; }

WindowRef GetDialogWindow(DialogRef dialog) { return reinterpret_cast<WindowRef>(dialog); }

void CDlgUtl::SetEditTextText(DialogRef, SInt16 item, ConstStr255Param text) {
  screen.texts[item] = fake::FromPString(text);
}

// A set openResult fails without touching openRefs. Each success rewinds position to 0.
OSErr FSpOpenDF(const FSSpec*, SInt8, SInt16* refNum) {
  if (file.openResult != noErr) return file.openResult;
  ++file.openRefs;
  file.position = 0;
  *refNum = fake::kRef;
  return noErr;
}

UInt32 kFile_GetSize(FSSpec, UInt32* size) {
  *size = file.measured.value_or(UInt32(file.bytes.size()));
  return kErrNone;
}

UInt32 kFile_Seek(SInt16 refNum, SInt32 offset, SInt32 mode, SInt32* position) {
  // Only the fake reference, mode 1 and a non-negative offset are accepted. An offset past the end
  // is allowed, and later reads then return 0 bytes.
  if (refNum != fake::kRef || mode != 1 || offset < 0) return kErrRomFileSeek;
  file.position = offset;
  *position = offset;
  return kErrNone;
}

UInt32 ReadRomFile(SInt16 refNum, SInt32* count, void* buffer) {
  // The post-increment compares the count before this read, so failingRead 0 fails the first read
  // and 1 the second. A wrong reference short-circuits and does not count as a read.
  if (refNum != fake::kRef || file.reads++ == file.failingRead) return kErrRomFileData;
  const SInt32 size = SInt32(file.bytes.size());
  // Clamps to what remains. With 10 bytes, position 8 and count 4, n is 2. Past the end, size -
  // position is negative and n is 0.
  const SInt32 n = std::max<SInt32>(0, std::min(*count, size - file.position));
  if (n > 0) std::memcpy(buffer, file.bytes.data() + file.position, std::size_t(n));
  file.position += n;
  *count = n;
  return kErrNone;
}

UInt32 CloseRomFile(SInt16 refNum) {
  // Only kRef counts down, so openRefs returns to 0 once each open has been closed.
  if (refNum == fake::kRef) --file.openRefs;
  return kErrNone;
}

// Records the list and index instead of showing an alert.
void KAlert::ShowNoteAlert2(SInt16 listID, SInt16 index) {
  fake::screen.notes.emplace_back(listID, index);
}
