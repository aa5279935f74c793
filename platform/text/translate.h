// The program's texts in the user's language, by gettext: the text domain "flushutil", its
// catalogues (share/locale/<lang>/LC_MESSAGES/flushutil.mo) and the language chosen the
// way gettext chooses it (LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
//
// A text is marked where it is written: `_("...")` looks it up at once, `N_("...")` only
// marks it for the catalogue, for a table whose texts are looked up where they are used.
// Only the program's own texts are translated; outside text (a printer's or a file's) is
// never looked up and is shown by EscapeOutsideText.
#pragma once

#include <string>

namespace plat::text {

// The program's text domain.
inline constexpr const char* kTextDomain = "flushutil";

// Chooses the language from the environment and binds the text domain to the catalogues:
// the folder FLUSHUTIL_LOCALEDIR names, else share/locale beside the executable's folder
// (the build tree and an installed program alike), else the folder of the installation.
// Numbers keep the "C" locale's form, so that every number written is the same whatever
// the language. Called once, at start-up, before any text is looked up.
void StartTranslations();

// Binds the text domain to `folder`, for the tests, which run outside the program.
void BindCatalogues(const std::string& folder);

// `text` in the user's language, or `text` itself when the catalogue has none (and for the
// empty text, which gettext keeps for the catalogue's header).
const char* Translate(const char* text) __attribute__((format_arg(1)));

// A translated printf pattern, filled. Translations may take the arguments in another
// order ("%2$s ... %1$s").
std::string Format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

}  // namespace plat::text

#define _(msgid) ::plat::text::Translate(msgid)
#define N_(msgid) msgid
