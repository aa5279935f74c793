/*
 * Bundle makes a temporary folder holding a firmware file, update.dat, built from the given names
 * and version plus pattern data, and an empty file named flushutil. It keeps a copy of that data
 * for tests to compare, and removes the folder when destroyed. Write adds a text file to the
 * folder and returns its path.
 */
#include "tests/platform/ui/bundle.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "tools/romfile_maker.h"

namespace uitest {

Bundle::Bundle(const std::vector<std::string>& names, const std::string& version) {
  std::string pattern = ::testing::TempDir() + "flushui.XXXXXX";
  // mkdtemp fills in the XXXXXX in place. If it fails, folder_ stays empty and the destructor
  // removes nothing.
  if (::mkdtemp(pattern.data())) folder_ = pattern;
  mkrom::RomFields f;
  f.names = names;
  f.version = version;
  // 3 * 32768 + 1000 is 99304 bytes of pattern data, more than three times 32768.
  f.data = mkrom::PatternData(3 * 32768 + 1000);
  data_.assign(f.data.begin(), f.data.end());
  std::string error;
  const auto bytes = mkrom::Build(f, &error);
  if (!bytes || !mkrom::WriteFile(folder_ + "/update.dat", *bytes, &error)) {
    ADD_FAILURE() << "cannot write the firmware file: " << error;
  }
  Write("flushutil", "");  // the program that --bundle names, beside its firmware file
}

Bundle::~Bundle() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
}

std::string Bundle::Write(const std::string& name, const std::string& text) const {
  const std::string path = folder_ + "/" + name;
  // The temporary stream closes at the end of the statement, so the file is complete before its
  // path is returned.
  std::ofstream(path) << text;
  return path;
}

}  // namespace uitest
