// The language the program speaks, chosen the way gettext chooses it: LANGUAGE (a list,
// heeded only outside the "C" locale), then LC_ALL, LC_MESSAGES and LANG. The program runs
// with a small catalogue of its own (FLUSHUTIL_LOCALEDIR) and with locales made for the
// test (LOCPATH), so that the machine's own locales and catalogues play no part.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/spawn.h"

namespace {

namespace fs = std::filesystem;

// A folder of the test's own, with the catalogues and the locales made for it. Made in
// SetUp, so that a catalogue or a locale that cannot be made fails the test.
class Languages : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("flushutil-languages-" + std::to_string(::getpid()));
    fs::create_directories(folder_ / "locales");
    for (const char* lang : {"de", "fr"}) {
      const fs::path messages = folder_ / "locale" / lang / "LC_MESSAGES";
      fs::create_directories(messages);
      ASSERT_EQ(spawn::Run({MSGFMT_PROGRAM, "--check", "-o", (messages / "flushutil.mo").string(),
                            std::string(LANGUAGES_FOLDER) + "/" + lang + ".po"}),
                0);
    }
    // A German locale, which the machine need not have: made from the C library's sources.
    ASSERT_EQ(spawn::Run({"localedef", "-i", "de_DE", "-f", "UTF-8",
                          (folder_ / "locales" / "de_DE.UTF-8").string()}),
              0);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  // The program's --help line for --help, and its refusal of an unknown option, with
  // `env` over the language variables (which are otherwise unset).
  std::pair<std::string, std::string> Run(std::map<std::string, std::string> env) {
    env["FLUSHUTIL_LOCALEDIR"] = (folder_ / "locale").string();
    env["LOCPATH"] = (folder_ / "locales").string();
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
      if (!env.contains(name)) env[name] = "";
    std::string help;
    spawn::Run({FLUSHUTIL_BINARY, "--help"}, {.env = env}, &help);
    std::string line;
    for (std::size_t start = 0; start < help.size();) {
      const std::size_t end = help.find('\n', start);
      const std::string l = help.substr(start, end - start);
      if (l.starts_with("  --help")) line = l.substr(l.find_first_not_of(' ', 8));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    std::string err;
    spawn::Run({FLUSHUTIL_BINARY, "--bogus"}, {.env = env}, nullptr, &err);
    return {line, err.substr(0, err.find('\n') + 1)};
  }

  fs::path folder_;
};

struct Case {
  const char* what;
  std::map<std::string, std::string> env;
  const char* help;     // the --help line's text
  const char* refusal;  // the first line on stderr for --bogus
};

TEST_F(Languages, TheLanguageIsChosenAsGettextChoosesIt) {
  const Case cases[] = {
      {"nothing set: English", {}, "show this text", "flushutil: unknown option --bogus\n"},
      {"LANGUAGE with a UTF-8 locale", {{"LANGUAGE", "de"}, {"LC_ALL", "C.UTF-8"}},
       "[de] diesen Text zeigen", "flushutil: [de] unbekannte Option --bogus\n"},
      {"LANGUAGE is ignored in the C locale", {{"LANGUAGE", "de"}, {"LC_ALL", "C"}},
       "show this text", "flushutil: unknown option --bogus\n"},
      {"LANGUAGE is a list: the first language with a catalogue",
       {{"LANGUAGE", "it:fr:de"}, {"LC_ALL", "C.UTF-8"}}, "[fr] afficher ce texte",
       "flushutil: [fr] option inconnue --bogus\n"},
      {"LANGUAGE before LC_ALL", {{"LANGUAGE", "fr"}, {"LC_ALL", "de_DE.UTF-8"}},
       "[fr] afficher ce texte", "flushutil: [fr] option inconnue --bogus\n"},
      {"LC_ALL", {{"LC_ALL", "de_DE.UTF-8"}}, "[de] diesen Text zeigen",
       "flushutil: [de] unbekannte Option --bogus\n"},
      {"LC_ALL before LC_MESSAGES and LANG",
       {{"LC_ALL", "C.UTF-8"}, {"LC_MESSAGES", "de_DE.UTF-8"}, {"LANG", "de_DE.UTF-8"}},
       "show this text", "flushutil: unknown option --bogus\n"},
      {"LC_MESSAGES before LANG", {{"LC_MESSAGES", "de_DE.UTF-8"}, {"LANG", "C.UTF-8"}},
       "[de] diesen Text zeigen", "flushutil: [de] unbekannte Option --bogus\n"},
      {"LANG", {{"LANG", "de_DE.UTF-8"}}, "[de] diesen Text zeigen",
       "flushutil: [de] unbekannte Option --bogus\n"},
      {"a language without a catalogue: English", {{"LANGUAGE", "it"}, {"LC_ALL", "C.UTF-8"}},
       "show this text", "flushutil: unknown option --bogus\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto [help, refusal] = Run(c.env);
    EXPECT_EQ(help, c.help);
    EXPECT_EQ(refusal, c.refusal);
  }
}

// The pseudo-language brackets every translated text ("[Príntér föünd... 語~~]"): a run in it
// shows at once a text the program prints without looking it up. Every line is an English
// prefix that scripts match (it stays), a device's or a number's value (never translated),
// or a text in the pseudo-language.
class PseudoLanguage : public ::testing::Test {
 protected:
  struct Output {
    int status = -1;
    std::string out, err;
  };
  Output Run(const std::vector<std::string>& args) {
    const fs::path folder = fs::temp_directory_path() / ("flushutil-pseudo-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    Output o;
    o.status = spawn::Run(args, {.env = {{"LANGUAGE", "qaa"}}, .folder = folder.string()}, &o.out, &o.err);
    std::error_code ec;
    fs::remove_all(folder, ec);
    return o;
  }

  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
      const std::size_t end = std::min(text.find('\n', start), text.size());
      lines.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    return lines;
  }

  static bool Pseudo(const std::string& text) { return text.starts_with("[") && text.ends_with("]"); }

  // A headless line: its prefix stays English, its text is translated; the values of the
  // printer and the firmware file, the bars' percentages and the answers are not texts.
  static void ExpectHeadlessLine(const std::string& line) {
    for (const char* value : {"model: ", "printer version: ", "file version: ", "transfer: ",
                              "rewrite: ", "  answer: "})
      if (line.starts_with(value)) return;
    for (const char* text : {"window: ", "status: ", "alert (stop): ", "alert (note): ",
                             "alert (caution): ", "  "}) {
      if (line.starts_with(text)) {
        EXPECT_TRUE(Pseudo(line.substr(std::string(text).size()))) << line;
        return;
      }
    }
    ADD_FAILURE() << "a line of no known kind: " << line;
  }

  // A line on stderr: "flushutil: " and "cause: " or "next step: " stay English.
  static void ExpectErrorLine(const std::string& line) {
    ASSERT_TRUE(line.starts_with("flushutil: ")) << line;
    std::string text = line.substr(11);
    for (const char* prefix : {"cause: ", "next step: "})
      if (text.starts_with(prefix)) text = text.substr(std::string(prefix).size());
    EXPECT_TRUE(Pseudo(text)) << line;
  }
};

TEST_F(PseudoLanguage, EveryTextOfARunIsLookedUp) {
  struct Case {
    const char* what;
    const char* scenario;  // the simulated printers
    int status;
  } cases[] = {
      {"a whole update", R"({"printers":[{"model":"PS-1","version":"1.00"}]})", 0},
      {"no printer: a stop alert, its cause and next step", R"({"printers":[]})", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path scenario = fs::temp_directory_path() / ("flushutil-pseudo-scenario-" + std::to_string(::getpid()) + ".json");
    { std::ofstream(scenario) << c.scenario; }
    const Output o = Run({FLUSHUTIL_BINARY, "--simulate=" + scenario.string(), "--headless", "--yes",
                          "--virtual-clock"});
    fs::remove(scenario);
    EXPECT_EQ(o.status, c.status) << o.err;
    ASSERT_FALSE(o.out.empty());
    for (const std::string& line : Lines(o.out)) ExpectHeadlessLine(line);
    for (const std::string& line : Lines(o.err)) ExpectErrorLine(line);
  }
}

// The JSON's free texts follow the language, beside their stable codes; the transcript keeps
// the same texts byte for byte (each byte of the UTF-8 text one Latin-1 character).
TEST_F(PseudoLanguage, FreeTextsOfTheJsonFollowTheLanguageBesideTheirCodes) {
  const fs::path folder = fs::temp_directory_path() / ("flushutil-pseudo-json-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  { std::ofstream(folder / "none.json") << R"({"printers":[]})"; }
  const Output o = Run({FLUSHUTIL_BINARY, "--simulate=" + (folder / "none.json").string(), "--headless",
                        "--yes", "--virtual-clock", "--json", "--transcript",
                        (folder / "run.jsonl").string()});
  EXPECT_EQ(o.status, 1);
  const auto doc = nlohmann::json::parse(Lines(o.out).back());
  EXPECT_EQ(doc["causeCode"], "no-printer");
  EXPECT_EQ(doc["nextStepCode"], "connect-printer");
  EXPECT_EQ(doc["alert"]["list"], -2004);
  EXPECT_EQ(doc["alert"]["index"], 3);
  for (const char* text : {"cause", "nextStep"}) EXPECT_TRUE(Pseudo(doc[text].get<std::string>())) << text;
  EXPECT_TRUE(Pseudo(doc["alert"]["text"].get<std::string>()));

  std::ifstream in(folder / "run.jsonl");
  nlohmann::json exit;
  for (std::string line; std::getline(in, line);) exit = nlohmann::json::parse(line);
  ASSERT_EQ(exit["event"], "exit");
  std::string bytes;  // the transcript's characters taken as bytes
  for (const auto& [name, value] : {std::pair{"cause", exit["cause"]}, {"nextStep", exit["nextStep"]}}) {
    SCOPED_TRACE(name);
    const std::string latin = value.get<std::string>();
    bytes.clear();
    for (std::size_t at = 0; at < latin.size(); ++at) {
      const auto b = static_cast<unsigned char>(latin[at]);
      if (b < 0x80) {
        bytes += char(b);
      } else {  // U+0080 to U+00FF, two bytes in the JSON's UTF-8
        ASSERT_LT(at + 1, latin.size());
        bytes += char(((b & 0x03) << 6) | (static_cast<unsigned char>(latin[++at]) & 0x3F));
      }
    }
    EXPECT_EQ(bytes, doc[name].get<std::string>());
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
}

TEST_F(PseudoLanguage, CommandLineRefusalsAndHelpAreLookedUp) {
  const Output refused = Run({FLUSHUTIL_BINARY, "--yes"});
  EXPECT_EQ(refused.status, 2);
  const auto lines = Lines(refused.err);
  ASSERT_EQ(lines.size(), 2u) << refused.err;
  ExpectErrorLine(lines[0]);
  EXPECT_TRUE(Pseudo(lines[1])) << lines[1];

  const Output help = Run({FLUSHUTIL_BINARY, "--help"});
  EXPECT_EQ(help.status, 0);
  // Each option's description and each paragraph, on one line or several; the option names
  // in their column stay. Outside the option column, nothing stands outside brackets.
  std::string texts;
  for (const std::string& line : Lines(help.out)) {
    // An option line: its description follows two spaces after the option, if on the line.
    const std::size_t gap = line.starts_with("  -") ? line.find("  ", 2) : 0;
    if (gap != std::string::npos) texts += line.substr(gap) + " ";
  }
  int depth = 0;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (texts[i] == '[') ++depth;
    if (texts[i] == ']') --depth;
    if (depth == 0 && texts[i] != ' ' && texts[i] != ']')
      ADD_FAILURE() << "outside the brackets: " << texts.substr(i, 40);
    if (depth == 0 && texts[i] != ' ' && texts[i] != ']') break;
  }
  EXPECT_EQ(depth, 0);
}

}  // namespace
