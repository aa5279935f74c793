// Text that comes from outside the program (a printer's device-ID fields and serial number,
// the firmware file's texts, a file's name) shown in one readable, unambiguous form, so that
// no such text can move a terminal's cursor, end a line early or lose a byte on its way to
// a person or a script.
//
// The rule: a byte of printable ASCII (0x20 to 0x7E) is shown as it is, except the
// backslash, which is shown as "\\". Every other byte is shown escaped: "\t", "\n", "\r"
// for tab, line feed and carriage return, "\xHH" (two lower-case hexadecimal digits) for
// the rest (ESC is "\x1b", NUL "\x00", 0xE9 "\xe9"). The shown form is printable ASCII
// and is valid UTF-8, and different texts are always shown differently: the shown form can
// be read back (`UnescapeOutsideText`).
//
// The program's own texts (its resource file) are not outside text and are not escaped.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plat::text {

// `bytes` shown by the rule above.
std::string EscapeOutsideText(std::string_view bytes);

// The bytes whose shown form is `shown`; nothing when `shown` is not a shown form (a
// backslash not followed by "\\", "t", "n", "r" or "x" and two hexadecimal digits, or a byte
// outside printable ASCII).
std::optional<std::string> UnescapeOutsideText(std::string_view shown);

}  // namespace plat::text
