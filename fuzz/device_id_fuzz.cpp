// Feeds arbitrary bytes to the device-ID parse as the reply to GET_DEVICE_ID, through the
// port open, the query and the close. Whatever the bytes: only the documented codes, the
// port closed again, and on success values taken exactly as the parse rule says (the
// first "KEY:" in the text up to 230 bytes and the first NUL, up to its ";").
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/result_codes.h"
#include "fuzz/printer_link.h"
#include "platform/text.h"
#include "usb/usb.h"

namespace {

std::string Value(const std::string& text, const char* key) {
  const auto at = text.find(key);
  if (at == std::string::npos) return {};
  return text.substr(at + 4, text.find(';', at + 4) - at - 4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sim::PrinterConfig printer;
  printer.deviceId = std::vector<UInt8>(data, data + size);
  fuzz::UsePrinter(std::move(printer));
  auto rec = std::make_unique<UT_REC>();
  rec->productID = fuzz::kProduct;
  fuzz::Require(OpenUSBPort(rec.get()) == 0, "the port did not open");
  const UInt32 result = GetPrinterInfo(rec.get());
  CloseUSBPort(rec.get());
  fuzz::Require(intf == nullptr && rec->openFlags == 0, "the port was left open");
  fuzz::Require(result == 0 || result == kErrUSBInterface || result == kErrNoVersionKey ||
                    result == kErrNoStatusKey || result == kErrDeviceIDFormat,
                "unexpected result code");
  if (result != 0) return 0;
  // The text as the parse sees it.
  const std::size_t length = size >= 2 ? (std::size_t(data[0]) << 8 | data[1]) : 0;
  std::size_t n = length > 2 ? length - 2 : 0;
  n = std::min({n, std::size_t(230), size >= 2 ? std::min<std::size_t>(size - 2, 254) : 0});
  std::string text(reinterpret_cast<const char*>(data) + 2, n);
  text = text.substr(0, text.find('\0'));
  const std::string ver = Value(text, "VER:"), sta = Value(text, "STA:");
  if (!ver.empty()) fuzz::Require(plat::text::FromPascal(rec->devVersion) == ver, "VER differs");
  if (!sta.empty()) fuzz::Require(plat::text::FromPascal(rec->devStatus) == sta, "STA differs");
  return 0;
}
