// The JSON outputs against their documentation: docs/command-line.md's "JSON outputs" gives
// each output a table of fields, and each output, run for real, holds every field its table
// says is there and no field the table does not name. Then what --list --json says a
// policy would do is checked against what an update with that policy does.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/run.h"
#include "tests/platform/files/temp_folder.h"

namespace e2e {
namespace {

// One documented field: its path ("a", "a.b", "a[].b") and when it is present ("always",
// or the condition its table names, such as "with `--simulate`").
struct Field {
  std::string path;
  std::string present;
};

// A row of a field table, "| `path` | when present | ... |": the path and the second cell,
// or nothing for another line.
std::optional<Field> FieldRow(const std::string& line) {
  if (!line.starts_with("| `")) return std::nullopt;
  const std::size_t pathEnd = line.find('`', 3);
  if (pathEnd == std::string::npos || line.compare(pathEnd, 4, "` | ") != 0) return std::nullopt;
  const std::string path = line.substr(3, pathEnd - 3);
  const bool plain = !path.empty() && std::all_of(path.begin(), path.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '[' || c == ']';
  });
  const std::size_t cellEnd = line.find('|', pathEnd + 4);
  if (!plain || cellEnd == std::string::npos) return std::nullopt;
  std::string present = line.substr(pathEnd + 4, cellEnd - pathEnd - 4);
  present.erase(present.find_last_not_of(' ') + 1);
  return Field{path, present};
}

// The tables of the "JSON outputs" section, by their "### " heading.
std::map<std::string, std::vector<Field>> DocumentedFields() {
  std::ifstream in(DOCS_COMMAND_LINE);
  std::map<std::string, std::vector<Field>> out;
  std::string line, heading;
  bool inSection = false;
  while (std::getline(in, line)) {
    if (line.starts_with("## ")) inSection = line == "## JSON outputs";
    if (!inSection) continue;
    if (line.starts_with("### ")) heading = line.substr(4);
    if (heading.empty()) continue;
    if (auto field = FieldRow(line)) out[heading].push_back(*field);
  }
  return out;
}

// Every path in `doc`: the keys of an object, "key.sub" inside a nested object, "key[].sub"
// inside the objects of a list.
void Paths(const json& doc, const std::string& prefix, std::set<std::string>& out) {
  for (const auto& [key, value] : doc.items()) {
    const std::string path = prefix + key;
    out.insert(path);
    if (value.is_object()) Paths(value, path + ".", out);
    if (value.is_array())
      for (const json& element : value)
        if (element.is_object()) Paths(element, path + "[].", out);
  }
}

// `doc` has every field of `fields` that is always there or whose condition is in `holds`,
// and nothing else.
void ExpectDocumented(const json& doc, const std::vector<Field>& fields,
                      const std::set<std::string>& holds) {
  ASSERT_TRUE(doc.is_object()) << doc.dump();
  ASSERT_FALSE(fields.empty());
  std::set<std::string> present, documented;
  Paths(doc, "", present);
  for (const Field& f : fields) {
    documented.insert(f.path);
    if (f.present == "always" || holds.count(f.present)) {
      EXPECT_TRUE(present.count(f.path)) << f.path << " (" << f.present << ") in " << doc.dump();
    }
  }
  for (const std::string& path : present) {
    EXPECT_TRUE(documented.count(path)) << "undocumented field " << path << " in " << doc.dump();
  }
}

json LastLine(const std::string& out) {
  const auto end = out.find_last_not_of('\n');
  const auto start = out.rfind('\n', end);
  return json::parse(out.substr(start == std::string::npos ? 0 : start + 1), nullptr, false);
}

constexpr const char* kInfo = "`flushutil --info --json`";
constexpr const char* kList = "`flushutil --list --json`";
constexpr const char* kRun = "An update run with `--json`";
constexpr const char* kRefused = "A refused run with `--json`";
constexpr const char* kExit = "The transcript's exit event";
constexpr const char* kSimulated = "with `--simulate`";

TEST(JsonOutputs, EachHoldsItsDocumentedFieldsAndNoOther) {
  const auto documented = DocumentedFields();
  for (const char* heading : {kInfo, kList, kRun, kRefused, kExit})
    ASSERT_TRUE(documented.count(heading)) << "no table under ### " << heading;

  TempFolder tmp;
  tmp.Write("flushutil", {0});
  Firmware f;
  f.dataSize = 70000;
  WriteFirmware(f, tmp / "update.dat");
  tmp.MakeFolder("empty");
  tmp.Write("empty/flushutil", {0});
  auto scenario = [&](const std::string& name, const std::string& text) {
    tmp.Write(name, std::vector<std::uint8_t>(text.begin(), text.end()));
    return "--simulate=" + tmp / name;
  };
  const std::string listed = scenario("list.json", R"({"printers":[
      {"serial":"AB12","version":"1.00"},
      {"serial":"","status":"80"},
      {"serial":"NOSTA","deviceIdHex":"00124d444c3a58313b5645523a312e32303b"},
      {"serial":"OTHER","product":4660}]})");
  const std::string bundle = tmp / "flushutil", transcript = tmp / "t.jsonl";
  const std::vector<std::string> run{"--headless", "--yes", "--json", "--virtual-clock",
                                     "--bundle", bundle, "--transcript", transcript};
  auto with = [](std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* heading;
    std::set<std::string> holds;  // the conditions of the tables that hold in this case
    bool exitEvent;               // the transcript's exit event is checked too
  } cases[] = {
      {"--info", {"--info", "--json", "--bundle", bundle}, kInfo, {}, false},
      {"--list with a file", {"--list", "--json", "--bundle", bundle, listed}, kList,
       {"with a file"}, false},
      {"--list with a policy", {"--list", "--json", "--allow-older", "--bundle", bundle, listed},
       kList, {"with a file"}, false},
      {"--list without a file", {"--list", "--json", "--bundle", tmp / "empty/flushutil", listed},
       kList, {}, false},
      {"updated", with(run, {scenario("old.json", R"({"printers":[{"serial":"AB12","version":"1.00"}]})")}),
       kRun, {kSimulated, "after a run"}, true},
      {"skipped", with(run, {scenario("same.json", R"({"printers":[{"serial":"AB12","version":"1.10"}]})")}),
       kRun, {kSimulated, "after a run"}, true},
      {"failed with a stop alert",
       with(run, {scenario("gone.json", R"({"printers":[{"serial":"AB12","unplugAfterBytes":40000}]})")}),
       kRun, {kSimulated, "after a run", "after a stop alert"}, true},
      {"another copy",
       with(run, {scenario("copy.json", R"({"printers":[{}],"system":{"processes":[{"type":"APPL","creator":"RkPw","pid":4242,"user":"alice"}]}})")}),
       kRun, {kSimulated, "after a run", "with `causeCode` `another-copy`"}, true},
      {"refused on the command line", {"--headless", "--json"}, kRefused, {}, false},
      {"refused scenario", with(run, {scenario("bad.json", R"({"printers":[{"serail":"x"}]})")}),
       kRefused, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(transcript);
    const Outcome o = RunArgs(c.args, c.exitEvent ? transcript : "");
    ExpectDocumented(LastLine(o.out), documented.at(c.heading), c.holds);
    if (c.exitEvent) {
      ASSERT_FALSE(o.events.empty());
      ExpectDocumented(o.Exit(), documented.at(kExit), c.holds);
    }
  }
}

// What a failure says, the same in the run's JSON and in its exit event: the codes with
// the texts that stderr shows.
TEST(JsonOutputs, AFailureCarriesItsCodesAndTexts) {
  TempFolder tmp;
  tmp.Write("flushutil", {0});
  Firmware f;
  f.dataSize = 70000;
  WriteFirmware(f, tmp / "update.dat");
  struct Case {
    const char* what;
    const char* scenario;
    const char* causeCode;
    const char* nextStepCode;
  } cases[] = {
      {"unplugged after the mode shift", R"({"printers":[{"serial":"AB12","unplugAfterBytes":40000}]})",
       "printer-unplugged", "finish-update"},
      {"two printers", R"({"printers":[{"serial":"AB12"},{"serial":"CD34"}]})", "several-printers",
       "choose-printer"},
      {"no printer", R"({"printers":[]})", "no-printer", "connect-printer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = c.scenario;
    tmp.Write("s.json", std::vector<std::uint8_t>(text.begin(), text.end()));
    const Outcome o = RunArgs({"--headless", "--yes", "--json", "--virtual-clock", "--bundle",
                               tmp / "flushutil", "--simulate=" + tmp / "s.json", "--transcript",
                               tmp / "t.jsonl"},
                              tmp / "t.jsonl");
    EXPECT_EQ(o.status, 1);
    const json doc = LastLine(o.out);
    ASSERT_TRUE(doc.is_object()) << o.out;
    EXPECT_EQ(doc["causeCode"], c.causeCode);
    EXPECT_EQ(doc["code"], c.causeCode);
    EXPECT_EQ(doc["nextStepCode"], c.nextStepCode);
    ASSERT_TRUE(doc["cause"].is_string() && doc["nextStep"].is_string()) << o.out;
    const std::string lines = ProgramLines(o.err);
    EXPECT_NE(lines.find("flushutil: cause: " + doc["cause"].get<std::string>() + "\n"),
              std::string::npos) << lines;
    EXPECT_NE(lines.find("flushutil: next step: " + doc["nextStep"].get<std::string>() + "\n"),
              std::string::npos) << lines;
    ASSERT_FALSE(o.events.empty());
    for (const char* field : {"causeCode", "nextStepCode", "cause", "nextStep"})
      EXPECT_EQ(o.Exit()[field], doc[field]) << field;
  }
}

// --list --json's wouldUpdate is what an update with the same policy then does, printer by
// printer; a printer that is not asked about is never updated.
TEST(JsonOutputs, WouldUpdateIsWhatTheUpdateDoes) {
  TempFolder tmp;
  tmp.Write("flushutil", {0});
  Firmware f;  // version 1.10
  f.dataSize = 5000;
  WriteFirmware(f, tmp / "update.dat");
  const std::string text = R"({"printers":[
      {"serial":"OLD","version":"1.9"},
      {"serial":"SAME","version":"1.10"},
      {"serial":"NEW","version":"1.10.1"},
      {"serial":"WAITING","version":"9.0","status":"80"},
      {"serial":"OTHER","version":"1.00","product":4660}]})";
  tmp.Write("s.json", std::vector<std::uint8_t>(text.begin(), text.end()));
  const std::vector<std::string> common{"--virtual-clock", "--bundle", tmp / "flushutil",
                                        "--simulate=" + tmp / "s.json"};
  struct Expected {
    const char* serial;
    const char* reason;
  };
  const Expected expected[] = {{"OLD", "newer-version"},  {"SAME", "same-version"},
                               {"NEW", "older-version"},  {"WAITING", "in-update-mode"},
                               {"OTHER", "other-product"}};
  for (const std::vector<std::string>& policy :
       {std::vector<std::string>{}, {"--allow-reinstall"}, {"--allow-older"}}) {
    SCOPED_TRACE(policy.empty() ? "no policy option" : policy[0]);
    std::vector<std::string> args{"--list", "--json"};
    args.insert(args.end(), policy.begin(), policy.end());
    args.insert(args.end(), common.begin(), common.end());
    const Outcome list = RunArgs(args, "");
    ASSERT_EQ(list.status, 0) << list.err;
    const json doc = json::parse(list.out, nullptr, false);
    ASSERT_TRUE(doc.is_object()) << list.out;
    ASSERT_EQ(doc["printers"].size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
      const json& p = doc["printers"][i];
      SCOPED_TRACE(expected[i].serial);
      EXPECT_EQ(p["serial"], expected[i].serial);
      EXPECT_EQ(p["wouldUpdateReason"], expected[i].reason);
      EXPECT_EQ(p["versionDiffers"], p["matches"] == true && p["version"] != "1.10");
      if (p["matches"] != true) {
        EXPECT_EQ(p["wouldUpdate"], false);
        continue;
      }
      std::vector<std::string> update{"--headless", "--yes", "--json", "--serial",
                                      expected[i].serial};
      update.insert(update.end(), policy.begin(), policy.end());
      update.insert(update.end(), common.begin(), common.end());
      const Outcome run = RunArgs(update, "");
      const json result = LastLine(run.out);
      ASSERT_TRUE(result.is_object()) << run.out << run.err;
      EXPECT_EQ(p["wouldUpdate"], result["outcome"] == "updated") << result.dump();
      EXPECT_EQ(result["outcome"], p["wouldUpdate"] == true ? "updated" : "skipped");
    }
  }
}

// The plain forms for shells: one escaped serial number, or one BUS:ADDR, a line, whatever
// the serial numbers hold.
TEST(ListForms, OneEscapedWordALine) {
  TempFolder tmp;
  tmp.Write("flushutil", {0});
  WriteFirmware(Firmware{}, tmp / "update.dat");
  const std::string text =
      R"({"printers":[{"serial":"AB$(id)\n;x"},{"serial":""},{"serial":"C\\D \u001b[2J"}]})";
  tmp.Write("s.json", std::vector<std::uint8_t>(text.begin(), text.end()));
  const std::vector<std::string> common{"--virtual-clock", "--bundle", tmp / "flushutil",
                                        "--simulate=" + tmp / "s.json"};
  struct Case {
    const char* form;
    const char* out;
  } cases[] = {
      {"--list=serials", "AB$(id)\\n;x\nC\\\\D \\x1b[2J\n"},
      {"--list=devices", "001:002\n001:003\n001:004\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    std::vector<std::string> args{c.form};
    args.insert(args.end(), common.begin(), common.end());
    const Outcome o = RunArgs(args, "");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, c.out);
  }
  // Each serial line, given back to --serial, names its printer alone.
  std::vector<std::string> args{"--list=serials"};
  args.insert(args.end(), common.begin(), common.end());
  std::istringstream lines(RunArgs(args, "").out);
  for (std::string serial; std::getline(lines, serial);) {
    std::vector<std::string> one{"--list=serials", "--serial", serial};
    one.insert(one.end(), common.begin(), common.end());
    EXPECT_EQ(RunArgs(one, "").out, serial + "\n");
  }
}

}  // namespace
}  // namespace e2e
