/*
 * Sets up gettext for the program's text domain and fills printf patterns into a std::string.
 * StartTranslations must run before Translate, so that the locale and the catalogue folder are
 * chosen first.
 */
#include "platform/text/translate.h"

#include <libintl.h>
#include <unistd.h>

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifndef FLUSHUTIL_LOCALEDIR
#define FLUSHUTIL_LOCALEDIR "/usr/share/locale"
#endif

namespace plat::text {
namespace {

// share/locale beside the folder of the running executable (bin/), when it exists.
std::string BesideExecutable() {
  std::error_code ec;
  // On Linux, /proc/self/exe resolves to the executable's path; on failure no folder is offered.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  // Two parent_path calls climb from the executable to the folder above bin/: /opt/x/bin/flushutil
  // gives /opt/x/share/locale.
  const std::filesystem::path folder = exe.parent_path().parent_path() / "share" / "locale";
  return std::filesystem::is_directory(folder, ec) ? folder.string() : std::string();
}

}  // namespace

void BindCatalogues(const std::string& folder) {
  bindtextdomain(kTextDomain, folder.c_str());
  // The catalogues' texts are UTF-8, and so is every text the program shows, whatever the
  // locale's own character set.
  bind_textdomain_codeset(kTextDomain, "UTF-8");
}

void StartTranslations() {
  std::setlocale(LC_ALL, "");
  // Reset after the environment's locale is taken, so numbers keep '.' as the decimal point.
  std::setlocale(LC_NUMERIC, "C");
  std::string folder;
  // A variable set to the empty string counts as unset.
  if (const char* named = std::getenv("FLUSHUTIL_LOCALEDIR"); named && *named) folder = named;
  if (folder.empty()) folder = BesideExecutable();
  if (folder.empty()) folder = FLUSHUTIL_LOCALEDIR;
  BindCatalogues(folder);
}

const char* Translate(const char* text) {
  // The empty text is returned as it is, since gettext would give the catalogue's header for it.
  if (text == nullptr || *text == '\0') return text;
  return dgettext(kTextDomain, text);
}

std::string Format(const char* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  va_list again;
  // The sizing call consumes args, so a copy is kept for the writing pass.
  va_copy(again, args);
  const int size = std::vsnprintf(nullptr, 0, pattern, args);
  va_end(args);
  std::string out;
  // A size of 0, or a negative one from a pattern that fails, leaves the result empty.
  if (size > 0) {
    // One extra byte for vsnprintf's terminating NUL, which the second resize drops.
    out.resize(std::size_t(size) + 1);
    std::vsnprintf(out.data(), out.size(), pattern, again);
    out.resize(std::size_t(size));
  }
  va_end(again);
  return out;
}

}  // namespace plat::text
