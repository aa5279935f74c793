/*
 * Tests plat::transcript, which writes a JSONL file. Open starts a file, and each Write adds an
 * object with an "event" field and the tick at the moment of the call. WriteExit adds an exit line
 * with the status and the fields registered by AddExitField, then closes the transcript. Lines are
 * kept in memory and reach the file at Flush, before a sleep on the real clock, at Close, or once
 * too many are kept. LatinText and LatinPascal turn program bytes into text with one character per
 * byte.
 */
#include "platform/transcript.h"

#include "platform/clock/clock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Parses each file line as a separate JSON value, so a missing file gives an empty vector.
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
  // Writes the exit line with the status and the registered "printers" field, then closes the
  // transcript.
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

TEST(Transcript, KeepsLinesUntilTheProgramWouldWaitWithTheTickOfTheirMoment) {
  const std::string path = ::testing::TempDir() + "transcript_buffer_test.jsonl";
  // Use installs the virtual clock and returns the previous clock, which is restored at the end.
  auto previous = plat::clock::Use(plat::clock::MakeVirtualClock());
  ASSERT_TRUE(plat::transcript::Open(path));

  // The clock reads tick 7 at the Write, so the kept line carries 7 even though it is written only
  // after the clock reaches 20.
  plat::clock::Current().SleepUntil(plat::clock::FromTicks(7));
  plat::transcript::Write("item", {{"item", 1}});
  EXPECT_TRUE(ReadLines(path).empty()) << "written in the middle of the work";
  plat::clock::Current().SleepUntil(plat::clock::FromTicks(20));  // a virtual sleep waits for nothing
  EXPECT_TRUE(ReadLines(path).empty());
  plat::transcript::Flush();
  auto lines = ReadLines(path);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["tick"], 7);
  EXPECT_EQ(lines[0]["item"], 1);

  // A sleep on the real clock writes what was kept before it sleeps.
  plat::clock::Use(plat::clock::MakeRealClock());
  plat::transcript::Write("item", {{"item", 2}});
  plat::clock::SleepFor(plat::clock::Micros(100));
  EXPECT_EQ(ReadLines(path).size(), 2u);

  // Work that never waits keeps a bounded number of lines.
  for (int i = 0; i < 1000; ++i) plat::transcript::Write("item", {{"item", 3}});
  const std::size_t onFile = ReadLines(path).size();
  EXPECT_GE(onFile, 2u + 1000 - 256);
  EXPECT_LT(onFile, 2u + 1000);
  plat::transcript::Close();
  EXPECT_EQ(ReadLines(path).size(), 2u + 1000);
  plat::clock::Use(std::move(previous));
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
  // A Write after Close is dropped.
  plat::transcript::Write("item", {{"item", 1}});  // dropped, no crash
  EXPECT_FALSE(plat::transcript::IsOpen());
}

}  // namespace
