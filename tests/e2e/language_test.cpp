// The language the program speaks, chosen the way gettext chooses it: LANGUAGE (a list,
// heeded only outside the "C" locale), then LC_ALL, LC_MESSAGES and LANG. The program runs
// with a small catalogue of its own (FLUSHUTIL_LOCALEDIR) and with locales made for the
// test (LOCPATH), so that the machine's own locales and catalogues play no part.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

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

}  // namespace
