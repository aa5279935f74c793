// A fresh folder holding a firmware file made by the maker tool and the program path that
// --bundle names beside it, removed at the end: what the tests of the terminal and the
// window start the real program against.
#pragma once

#include <string>
#include <vector>

namespace uitest {

class Bundle {
 public:
  Bundle(const std::vector<std::string>& names, const std::string& version);
  ~Bundle();
  Bundle(const Bundle&) = delete;
  Bundle& operator=(const Bundle&) = delete;
  const std::string& Folder() const { return folder_; }
  std::string Program() const { return folder_ + "/flushutil"; }  // the --bundle path
  const std::string& Data() const { return data_; }               // the file's firmware data
  std::string Write(const std::string& name, const std::string& text) const;

 private:
  std::string folder_;
  std::string data_;
};

}  // namespace uitest
