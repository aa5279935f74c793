#include "shell/firmware_info.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/check_error.h"
#include "core/ut_rec.h"
#include "platform/files.h"
#include "platform/resources.h"
#include "platform/run_end.h"
#include "platform/sha256.h"
#include "platform/text.h"
#include "platform/text/outside_text.h"
#include "platform/text/translate.h"
#include "romfile/romfile.h"
#include "shell/advice.h"

namespace plat::boot {
namespace {

// The loader's facts of the firmware file; `rec` is left as the loader leaves it.
FirmwareInfo Load(UT_REC* rec) {
  FirmwareInfo info;
  info.code = GetRomData(rec);
  if (info.code != 0) return info;
  info.file = files::PathOf(rec->romFileSpec).value_or("");
  for (const auto& name : rec->printerNames)
    if (name[0] != 0) info.models.push_back(text::FromPascal(name));
  info.version = text::FromPascal(rec->romVersion);
  info.productId = UInt16(rec->romProductID);
  info.pdFlag = rec->PDflag;
  info.flushTime = rec->flushTime;
  info.dataSize = rec->romDataSize;
  return info;
}

}  // namespace

FirmwareInfo LoadFirmwareInfo() {
  auto rec = std::make_unique<UT_REC>();  // zero-filled, as the system's main allocates it
  return Load(rec.get());
}

FirmwareInfo ReadFirmwareInfo() {
  auto rec = std::make_unique<UT_REC>();
  FirmwareInfo info = Load(rec.get());
  if (info.code != 0) return info;
  // The file as the loader measured it, read through the loader's own file access.
  std::vector<unsigned char> bytes(std::min<UInt32>(rec->romFileSize, 0x7FFFFFFF));
  SInt32 count = SInt32(bytes.size());
  if (ReadWholeRomFile(rec.get(), bytes.data(), &count) != 0) count = 0;
  bytes.resize(std::size_t(count));
  info.fileSha256 = Sha256Hex(bytes.data(), bytes.size());
  if (bytes.size() >= std::size_t(rec->romInfoSize) + rec->romDataSize)
    info.sha256 = Sha256Hex(bytes.data() + rec->romInfoSize, rec->romDataSize);
  return info;
}

sim::FirmwareFacts FirmwareFactsOf(const FirmwareInfo& info) {
  sim::FirmwareFacts facts;
  if (info.code != 0) return facts;
  facts.product = info.productId;
  facts.dataSize = info.dataSize;
  facts.version = info.version;
  return facts;
}

std::string SeveralFilesNote(const FirmwareInfo& info, bool named) {
  if (named || info.code != 0 || info.file.empty()) return {};
  const std::filesystem::path file(info.file);
  std::error_code ec;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() >= 4 && name.ends_with(".dat")) names.push_back(name);
  }
  if (ec || names.size() < 2) return {};
  // The search's order: names in ascending byte order.
  std::sort(names.begin(), names.end());
  std::string others;
  for (const auto& name : names)
    if (name != file.filename().string()) others += (others.empty() ? "" : ", ") + name;
  // The note is shown as it is: its file names are shown by the rule for outside text here.
  // TRANSLATORS: the folder, the file used, then the files not used.
  return text::Format(_("several firmware files in %s: using %s; not used: %s"),
                      text::EscapeOutsideText(file.parent_path().string()).c_str(),
                      text::EscapeOutsideText(file.filename().string()).c_str(),
                      text::EscapeOutsideText(others).c_str());
}

std::string AlertTextOf(UInt32 code) {
  const ErrorAlert alert = ErrorAlertOf(code);
  if (alert.list == 0) return {};
  Str255 text{};
  GetIndString(text, alert.list, alert.index);
  std::string out = text::FromPascal(text);
  for (char& c : out)
    if (c == '\r' || c == '\n') c = ' ';
  return out;
}

std::string DumpJson(const nlohmann::json& json) {
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

int WriteFirmwareInfo(const FirmwareInfo& info, bool json, std::FILE* out, std::FILE* err) {
  if (info.code != 0) {
    // The same lines as a run that stops at this file.
    std::fprintf(err, "flushutil: %s\n", AlertTextOf(info.code).c_str());
    AdviceFacts facts;
    const ErrorAlert alert = ErrorAlertOf(info.code);
    facts.alertList = alert.list;
    facts.alertIndex = alert.index;
    facts.cause = run_end::LastCause();
    const Advice advice = AdviceFor(facts);
    if (!advice.cause.empty())
      std::fprintf(err, "flushutil: cause: %s\n", advice.cause.c_str());
    std::fprintf(err, "flushutil: next step: %s\n", advice.nextStep.c_str());
    return 1;
  }
  // The file's name and texts are outside text: shown by the one rule, in JSON too.
  using text::EscapeOutsideText;
  std::vector<std::string> shownModels;
  for (const auto& m : info.models) shownModels.push_back(EscapeOutsideText(m));
  if (json) {
    const nlohmann::json doc = {{"file", EscapeOutsideText(info.file)},
                                {"models", shownModels},
                                {"version", EscapeOutsideText(info.version)},
                                {"productId", info.productId},
                                {"pdFlag", info.pdFlag},       {"flushTime", info.flushTime},
                                {"dataSize", info.dataSize},   {"sha256", info.sha256},
                                {"fileSha256", info.fileSha256}};
    std::fprintf(out, "%s\n", DumpJson(doc).c_str());
    return 0;
  }
  std::string models;
  for (const auto& m : shownModels) models += (models.empty() ? "" : ", ") + m;
  // TRANSLATORS: the facts of the firmware file, one a line; keep the values aligned.
  std::fprintf(out,
               _("file:       %s\nmodels:     %s\nversion:    %s\nproduct ID: 0x%04x\nPD flag:    %u\n"
                 "flush time: %u s\ndata size:  %u bytes\n"
                 "data SHA-256: %s (the data sent to the printer)\n"
                 "file SHA-256: %s (the whole file, as sha256sum prints it)\n"),
               EscapeOutsideText(info.file).c_str(), models.c_str(),
               EscapeOutsideText(info.version).c_str(), unsigned(info.productId),
               info.pdFlag, unsigned(info.flushTime), unsigned(info.dataSize), info.sha256.c_str(),
               info.fileSha256.c_str());
  return 0;
}

}  // namespace plat::boot
