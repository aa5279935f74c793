// Feeds arbitrary bytes to the firmware-file loader as the file beside the bundle, then
// streams a loaded file's data the way the transfer does. Whatever the bytes, the loader
// must not read or write out of bounds, must leave no file open and no block allocated,
// and a file it accepts must satisfy the header relations.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/cf_bundle.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "romfile/romfile.h"

namespace {

std::string folder;

void RemoveFolder() {
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "romfile_fuzz: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
  std::string templ = std::string(base) + "/romfile-fuzz-XXXXXX";
  Require(::mkdtemp(templ.data()) != nullptr, "cannot make a temporary folder");
  folder = templ;
  std::atexit(RemoveFolder);
  std::FILE* app = std::fopen((folder + "/app").c_str(), "wb");
  Require(app != nullptr, "cannot write the bundle");
  std::fclose(app);
  Require(plat::files::SetBundlePath(folder + "/app"), "bundle path");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen((folder + "/update.dat").c_str(), "wb");
  Require(f != nullptr, "cannot write the firmware file");
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);

  const long blocks = plat::memory::LiveBlocks();
  auto rec = std::make_unique<UT_REC>();
  const UInt32 result = GetRomData(rec.get());
  Require(plat::files::OpenFileCount() == 0, "a file was left open");
  Require(plat::memory::LiveBlocks() == blocks, "a block was left allocated");
  if (result != 0) {
    Require(result == 0x0B01 || result == 0x0B03, "unexpected result code");
    return 0;
  }
  Require(size >= kRomMinFileSize, "a file shorter than 69 bytes loaded");
  Require(UInt64(rec->romInfoSize) + rec->romDataSize == size, "sizes do not add up");
  Require(rec->romInfoSize >= 68 && (rec->romInfoSize - 36) % 32 == 0, "header size");
  for (const auto& name : rec->printerNames) Require(name[0] <= 32, "name too long");
  Require(rec->romVersion[0] <= 8, "version too long");

  // Stream the data as the transfer does: from romInfoSize, 32 KiB at a time.
  SInt16 ref = 0;
  Require(FSpOpenDF(&rec->romFileSpec, fsRdPerm, &ref) == noErr, "cannot reopen");
  auto buffer = std::make_unique<std::uint8_t[]>(32768);
  SInt32 position = 0;
  Require(kFile_Seek(ref, SInt32(rec->romInfoSize), 1, &position) == 0, "seek");
  UInt32 total = 0;
  for (;;) {
    SInt32 count = 32768;
    Require(ReadRomFile(ref, &count, buffer.get()) == 0, "read");
    if (count == 0) break;
    Require(std::equal(buffer.get(), buffer.get() + count, data + rec->romInfoSize + total),
            "data differ");
    total += UInt32(count);
  }
  CloseRomFile(ref);
  Require(total == rec->romDataSize, "data size");
  return 0;
}
