#!/usr/bin/env bash
# The man page written from --help (cmake/ManPage.cmake), in English and in other languages,
# against a stand-in program whose --help, in each language LANGUAGE names, is a fixture
# here: the forms that translations take (a usage word of their own, statuses apart by ";",
# " ; " or on lines of their own, a full-width colon, words without spaces between them),
# and the translations that must stop the build (options or statuses other than the
# English ones, no usage line).
#
# usage: man_page_test.sh SOURCE_DIR
set -u
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cat >"$work/program" <<SH
#!/bin/sh
cat "$work/help.\${LANGUAGE:-en}"
SH
chmod +x "$work/program"

cat >"$work/help.en" <<'TXT'
usage: flushutil [options] [FILE]
Updates a printer.

  --yes                  automatic
  --script FILE          the user's actions,
                         read from FILE
  --help                 show this text

Exit status: 0 done; 1 a failure; 2 the command line
cannot be used; 130 SIGINT ended it.
TXT
cat >"$work/help.de" <<'TXT'
Aufruf: flushutil [Optionen] [FILE]
Aktualisiert einen Drucker.

  --yes                  automatisch
  --script FILE          die Aktionen des Benutzers,
                         aus FILE gelesen
  --help                 diesen Text anzeigen

Exit-Status: 0 erledigt; 1 ein Fehler;
2 Befehlszeile unbrauchbar ; 130 SIGINT beendete ihn.
TXT
cat >"$work/help.ja" <<'TXT'
使い方: flushutil [オプション] [FILE]
プリンターを
更新します。

  --yes                  無人実行
  --script FILE          ユーザーの操作を
                         読み込みます。
                         FILE から
  --help                 このテキストを表示します

終了ステータス：0 完了
1 失敗
2 コマンドラインが使えない
130 SIGINT で終了
TXT
# --script missing.
sed '/--script/,+1d' "$work/help.de" >"$work/help.xx"
# The status 130 missing.
sed 's/ ; 130 SIGINT beendete ihn//' "$work/help.de" >"$work/help.yy"
# No usage line.
sed '1d' "$work/help.de" >"$work/help.zz"

cat >"$work/page.in" <<'ROFF'
.TH FLUSHUTIL 1
.SH SYNOPSIS
@HELP_SYNOPSIS@
.SH DESCRIPTION
@HELP_DESCRIPTION@
.PP
Run it with \-\-yes.
.SH OPTIONS
@HELP_OPTIONS@
.SH EXIT STATUS
@HELP_EXIT_STATUS@
ROFF
sed 's/Run it with/Run it with \\-\\-bundle or/' "$work/page.in" >"$work/bundle.in"

# Writes the page for language $1 (empty: English) from template $2 into $3; the output
# of cmake goes to $3.log.
write() {
  cmake -DPROGRAM="$work/program" -DTEMPLATE="$2" -DOUTPUT="$3" -DVERSION=1 \
        -DUDEV_RULES_DIR=/u -DDOC_DIR=/d ${1:+-DLANGUAGE=$1} \
        -P "$source_dir/cmake/ManPage.cmake" >"$3.log" 2>&1
}
# The page $1 holds the text $2 (its lines as written).
holds() {
  local text
  text=$(cat "$1"; echo .)
  [[ "$text" == *"$2"* ]]
}

# Pages that are written, and what each must hold: language | text, as roff, "\n" a line
# break.
while IFS='|' read -r lang want; do
  page="$work/page.${lang:-en}"
  [ -f "$page" ] || write "$lang" "$work/page.in" "$page" ||
    { fail "${lang:-en}: not written: $(cat "$page.log")"; continue; }
  want=${want//\\n/$'\n'}
  holds "$page" "$want" || fail "${lang:-en}: lacks $want"
done <<'CASES'
|.SH SYNOPSIS\n.B flushutil\n[\fIoptions\fR] [\fIFILE\fR]\n
|.TP\n\fB\-\-script\fR \fIFILE\fR\nthe user's actions,\nread from FILE\n
|.TP\n.B 2\nthe command line cannot be used.\n.TP\n.B 130\nSIGINT ended it.\n
de|'\" -*- coding: UTF-8 -*-\n.TH
de|.SH SYNOPSIS\n.B flushutil\n[\fIOptionen\fR] [\fIFILE\fR]\n
de|.SH DESCRIPTION\nAktualisiert einen Drucker.\n
de|.TP\n.B 1\nein Fehler.\n.TP\n.B 2\nBefehlszeile unbrauchbar.\n.TP\n.B 130\nSIGINT beendete ihn.\n
ja|'\" -*- coding: UTF-8 -*-\n.mso ja.tmac\n.na\n.TH
ja|.SH SYNOPSIS\n.B flushutil\n[\fIオプション\fR] [\fIFILE\fR]\n
ja|.SH DESCRIPTION\nプリンターを\c\n更新します。\n
ja|ユーザーの操作を\c\n読み込みます。\nFILE から\n
ja|.TP\n.B 0\n完了\n.TP\n.B 1\n失敗\n.TP\n.B 2\nコマンドラインが使えない\n.TP\n.B 130\nSIGINT で終了\n
CASES
holds "$work/page.en" "coding:" && fail "en: the English page names an encoding"
holds "$work/page.de" 'Updates a printer.' && fail "de: the German page shows the English --help"

# Translations and templates that stop the build: language | template | what it says.
while IFS='|' read -r lang template says; do
  page="$work/refused.${lang:-en}"
  if write "$lang" "$work/$template" "$page"; then
    fail "${lang:-en} with $template: written, not refused"
  elif ! tr -s ' \n' ' ' <"$page.log" | grep -qF -- "$says"; then
    fail "${lang:-en} with $template: refused without \"$says\": $(cat "$page.log")"
  fi
done <<'CASES'
xx|page.in|the xx --help lists the options --yes --help and the exit statuses 0 1 2 130
yy|page.in|the yy --help lists the options --yes --script --help and the exit statuses 0 1 2;
zz|page.in|does not start with its usage line
|bundle.in|the template names --bundle, which --help does not list
CASES

# The check of a written page (-DCHECK=1): the German page passes; the English page under
# the German name, or none, does not.
check() {
  cmake -DCHECK=1 -DPROGRAM="$work/program" -DOUTPUT="$1" -DLANGUAGE=de \
        -P "$source_dir/cmake/ManPage.cmake" >"$work/check.log" 2>&1
}
check "$work/page.de" || fail "check: the German page is refused: $(cat "$work/check.log")"
check "$work/page.en" && fail "check: the English page passes as the German one"
check "$work/none" && fail "check: a missing page passes"
grep -qF "no de man page" "$work/check.log" || fail "check: a missing page is not named"

[ "$failures" = 0 ] && echo "man page: all cases pass"
exit $((failures > 0))
