#!/bin/sh
# The desktop entry and the firmware file's type, as a desktop reads them: the entry
# validates, passes the opened file and declares the type; the type is recognised by the
# magic number alone (a firmware file under any name is one, another ".dat" file is not).
# Usage: desktop_entry_test.sh SOURCE_DIR FLUSHUTIL. Exits 77 (skipped) without the tools.
set -eu
src=$1
program=$2
for tool in desktop-file-validate update-mime-database xdg-mime; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }

entry=$src/contrib/flushutil.desktop
desktop-file-validate "$entry" || fail "the desktop entry does not validate"
grep -qx 'Exec=flushutil --ui gtk %f' "$entry" || fail "the entry does not pass the opened file"
grep -qx 'MimeType=application/x-flushutil-firmware;' "$entry" || fail "the entry declares no firmware type"
grep -qx 'StartupWMClass=flushutil' "$entry" || fail "the entry names no window class"

mkdir -p "$work/share/mime/packages"
cp "$src/contrib/mime/flushutil.xml" "$work/share/mime/packages/"
update-mime-database "$work/share/mime" >/dev/null 2>&1 || fail "update-mime-database refused the type"

# The smallest loadable firmware file (69 bytes): magic 9365, header 68, data 1, one name.
firmware() {
  {
    printf '\225\044\000\000\104\000\000\000\001\000\000\000\001\000\000\000'
    printf 'ModelA'; head -c 26 /dev/zero
    printf '1.20'; head -c 4 /dev/zero
    printf '\001\000\000\000\170\000\000\000\007\001\000\000\377'
  } >"$1"
}
firmware "$work/update.dat"
firmware "$work/download (1).bin"
printf 'a game level, also called .dat\n' >"$work/level.dat"
printf '\000\000\044\225 big-endian magic, not the firmware\n' >"$work/swapped.dat"
"$program" --info --firmware "$work/download (1).bin" >/dev/null || fail "flushutil --info refused the sample"

type_of() { XDG_DATA_HOME=$work/share XDG_DATA_DIRS=$work/share:/usr/share xdg-mime query filetype "$1" 2>/dev/null; }
for f in update.dat "download (1).bin"; do
  got=$(type_of "$work/$f")
  [ "$got" = application/x-flushutil-firmware ] || fail "$f: type $got, expected the firmware type"
done
for f in level.dat swapped.dat; do
  got=$(type_of "$work/$f")
  [ "$got" != application/x-flushutil-firmware ] || fail "$f: taken for a firmware file"
done
[ $failed -eq 0 ] && echo "the desktop entry and the firmware type hold"
exit $failed
