// text_lengths LOCALEDIR LANGUAGE: checks that every text of the string lists, in LANGUAGE
// as the catalogue in LOCALEDIR gives it, fits where the program keeps it. Says which do
// not, by language, list and index, and exits 1; exits 0 when all fit. The build runs it
// for every language it makes a catalogue of.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/text/translate.h"
#include "resources/resource_file.h"

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: text_lengths LOCALEDIR LANGUAGE\n");
    return 2;
  }
  const std::string language = argv[2];
  // The language alone chooses the catalogue (a UTF-8 locale: gettext heeds LANGUAGE
  // only outside the "C" locale).
  ::setenv("LANGUAGE", language.c_str(), 1);
  ::setenv("LC_ALL", "C.UTF-8", 1);
  std::setlocale(LC_ALL, "");
  plat::text::BindCatalogues(argv[1]);
  const auto tooLong = flushutil::resources::TextsTooLong();
  for (const auto& t : tooLong) {
    if (t.index == 0)
      std::fprintf(stderr,
                   "text_lengths: %s: the text joined from string list %d is %zu bytes; at most "
                   "%zu fit\n",
                   language.c_str(), int(t.list), t.bytes, t.limit);
    else
      std::fprintf(stderr,
                   "text_lengths: %s: string list %d, index %d is %zu bytes; at most %zu fit\n",
                   language.c_str(), int(t.list), int(t.index), t.bytes, t.limit);
  }
  return tooLong.empty() ? 0 : 1;
}
