// The firmware file as the shell reads it, through the system's own loader: the facts the
// simulated printers take and the digests --info prints.
#include "shell/firmware_info.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/cf_bundle.h"
#include "platform/sha256.h"
#include "tools/romfile_maker.h"

namespace {

constexpr std::size_t kDataSize = 4096;

// Two names, version 1.20, PD flag 1, flush time 120, `product` as the whole product word.
std::vector<std::uint8_t> RomFile(std::uint32_t product) {
  mkrom::RomFields fields;
  fields.names = {"ModelA", "ModelB"};
  fields.version = "1.20";
  fields.pdFlag = 1;
  fields.flushTime = 120;
  fields.productId = product;
  fields.data = mkrom::PatternData(kDataSize);
  std::string error;
  auto bytes = mkrom::Build(fields, &error);
  EXPECT_TRUE(bytes) << error;
  return bytes.value_or(std::vector<std::uint8_t>{});
}

class FirmwareFacts : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(::testing::TempDir()) / ("facts_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    Write("flushutil", {0});  // the bundle itself: the folder that holds it is searched
  }
  void TearDown() override {
    plat::files::UseRunningExecutable();
    std::filesystem::remove_all(dir_);
  }
  void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::string error;
    ASSERT_TRUE(mkrom::WriteFile((dir_ / name).string(), bytes, &error)) << error;
  }
  std::string Bundle() const { return (dir_ / "flushutil").string(); }
  static sim::FirmwareFacts Facts() {
    return plat::boot::FirmwareFactsOf(plat::boot::LoadFirmwareInfo());
  }
  std::filesystem::path dir_;
};

TEST_F(FirmwareFacts, ReadsProductSizeAndVersionFromTheDatBesideTheBundle) {
  const auto bytes = RomFile(0x00010107);
  Write("printer.dat", bytes);
  ASSERT_TRUE(plat::files::SetBundlePath(Bundle()));
  const auto facts = Facts();
  EXPECT_EQ(facts.product, std::optional<UInt16>(0x0107));
  EXPECT_EQ(facts.dataSize, std::optional<std::uint64_t>(kDataSize));
  EXPECT_EQ(facts.version, "1.20");

  // --info's digests: of the whole file, and of the data after the 100-byte header.
  const plat::boot::FirmwareInfo info = plat::boot::ReadFirmwareInfo();
  ASSERT_EQ(info.code, 0u);
  EXPECT_EQ(info.models, (std::vector<std::string>{"ModelA", "ModelB"}));
  EXPECT_EQ(info.fileSha256, plat::Sha256Hex(bytes.data(), bytes.size()));
  ASSERT_EQ(bytes.size(), 100 + kDataSize);
  EXPECT_EQ(info.sha256, plat::Sha256Hex(bytes.data() + 100, kDataSize));
  EXPECT_NE(info.sha256, info.fileSha256);
}

TEST_F(FirmwareFacts, FollowsTheFirstInCatalogOrderAsTheLoaderDoes) {
  // Byte order: "B.dat" lists before "a.dat"; "0.DAT" never matches.
  Write("a.dat", RomFile(0x0222));
  Write("B.dat", RomFile(0x0111));
  Write("0.DAT", RomFile(0x0333));
  ASSERT_TRUE(plat::files::SetBundlePath(Bundle()));
  EXPECT_EQ(Facts().product, std::optional<UInt16>(0x0111));
  auto bad = RomFile(0x0107);
  bad[0] = 0;
  Write("A.dat", bad);  // now first, and refused by the loader: no facts
  const auto facts = Facts();
  EXPECT_FALSE(facts.product);
  EXPECT_FALSE(facts.dataSize);
  EXPECT_EQ(facts.version, "");
}

TEST_F(FirmwareFacts, AFifoOrAFolderNamedDatGivesNoFactsAndNeverBlocks) {
  // No writer ever opens the FIFO: a blocking open would hang this test.
  ASSERT_EQ(::mkfifo((dir_ / "x.dat").c_str(), 0600), 0);
  Write("y.dat", RomFile(0x0107));
  ASSERT_TRUE(plat::files::SetBundlePath(Bundle()));
  EXPECT_FALSE(Facts().product);
  EXPECT_NE(plat::boot::ReadFirmwareInfo().code, 0u);
  std::filesystem::remove(dir_ / "x.dat");
  std::filesystem::create_directory(dir_ / "x.dat");
  EXPECT_FALSE(Facts().product);
}

}  // namespace
