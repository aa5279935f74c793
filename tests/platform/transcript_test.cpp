#include "platform/transcript.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<nlohmann::json> ReadLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<nlohmann::json> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

TEST(Transcript, WritesOneObjectPerLineWithTickAndEvent) {
  const std::string path = ::testing::TempDir() + "transcript_test.jsonl";
  ASSERT_TRUE(plat::transcript::Open(path));
  plat::transcript::Write("item", {{"item", 12}, {"visible", true}});
  plat::transcript::AddExitField("printers", [] { return nlohmann::json::array(); });
  plat::transcript::WriteExit(1);
  EXPECT_FALSE(plat::transcript::IsOpen());

  const auto lines = ReadLines(path);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["event"], "item");
  EXPECT_EQ(lines[0]["item"], 12);
  EXPECT_TRUE(lines[0].contains("tick"));
  EXPECT_EQ(lines[1]["event"], "exit");
  EXPECT_EQ(lines[1]["status"], 1);
  EXPECT_TRUE(lines[1]["printers"].is_array());
  std::remove(path.c_str());
}

TEST(Transcript, TextsAreLatinOneByteForByte) {
  const unsigned char bytes[] = {'A', 0x0D, 0xE9, 0xFF, 0x00};
  const std::string text = plat::transcript::LatinText(bytes, sizeof bytes);
  // Back from UTF-8 code points to bytes: every byte survives, the NUL included.
  const nlohmann::json j = text;
  const std::string decoded = j.get<std::string>();
  EXPECT_EQ(decoded, "A\r\xC3\xA9\xC3\xBF" + std::string(1, '\0'));
  const unsigned char pascal[] = {2, 'O', 'K'};
  EXPECT_EQ(plat::transcript::LatinPascal(pascal), "OK");
}

TEST(Transcript, WritesNothingWhenClosed) {
  plat::transcript::Close();
  plat::transcript::Write("item", {{"item", 1}});  // dropped, no crash
  EXPECT_FALSE(plat::transcript::IsOpen());
}

}  // namespace
