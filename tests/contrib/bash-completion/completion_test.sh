#!/usr/bin/env bash
# The bash completion called as bash calls it (COMP_WORDS, COMP_CWORD), against the real
# program on simulated printers whose serial numbers were chosen to be run by a shell:
# nothing runs, and each candidate, read back by the shell as the user's line would be,
# is the literal serial that --serial takes.
#
# usage: completion_test.sh SOURCE_DIR FLUSHUTIL
set -u
source_dir=$1
program=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# shellcheck source=/dev/null
source "$source_dir/contrib/bash-completion/flushutil"

# Serial numbers that a shell would run or split, as the scenario gives them (JSON), and
# as --list=serials shows them (escaped: a line feed is \n, a backslash \\).
cat >scenario.json <<'JSON'
{"printers":[
  {"serial":"AB12$(touch ran-dollar)"},
  {"serial":"`touch ran-backquote`"},
  {"serial":"X;touch ran-semicolon"},
  {"serial":"L1\ntouch ran-newline"},
  {"serial":"*"},
  {"serial":"'q\"\\"},
  {"serial":"{{ lookup('pipe','id') }}"},
  {"serial":""}]}
JSON
shown=(
  'AB12$(touch ran-dollar)'
  '`touch ran-backquote`'
  'X;touch ran-semicolon'
  'L1\ntouch ran-newline'
  '*'
  "'q\"\\\\"
  "{{ lookup('pipe','id') }}"
)

# complete WORDS...: COMPREPLY for the last word of the line.
complete_line() {
  COMP_WORDS=("$program" "$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _flushutil
}

# The shell's reading of an inserted word: what the program would get as its argument.
read_back() { eval "printf '%s' $1"; }

check_serials() {
  local what=$1 expected=("${@:2}") got=() word
  for word in "${COMPREPLY[@]}"; do got+=("$(read_back "$word")"); done
  if [[ ${#got[@]} -ne ${#expected[@]} ]]; then
    fail "$what: ${#got[@]} candidates, not ${#expected[@]}: ${COMPREPLY[*]}"
    return
  fi
  local i
  for ((i = 0; i < ${#expected[@]}; i++)); do
    [[ ${got[i]} == "${expected[i]}" ]] || fail "$what: candidate $i reads back as [${got[i]}], not [${expected[i]}]"
  done
}

# After --serial: every serial; after a prefix: the ones it starts.
complete_line --simulate = "$work/scenario.json" --serial ""
check_serials "--serial" "${shown[@]}"
complete_line --simulate = "$work/scenario.json" --serial "AB"
check_serials "--serial AB" "${shown[0]}"
complete_line --simulate = "$work/scenario.json" --serial "X\\;"
check_serials "--serial X\\;" "${shown[2]}"
complete_line --simulate = "$work/scenario.json" --serial "{"
check_serials "--serial {" "${shown[6]}"

# Each candidate names its printer alone when given back to the program.
complete_line --simulate = "$work/scenario.json" --serial ""
for word in "${COMPREPLY[@]}"; do
  serial=$(read_back "$word")
  listed=$("$program" --list=serials --simulate="$work/scenario.json" --serial "$serial" 2>/dev/null)
  [[ $listed == "$serial" ]] || fail "--serial $word lists [$listed]"
done

# After --device: the places, the serial-less printer's too.
complete_line --simulate = "$work/scenario.json" --device ""
check_serials "--device" 001:002 001:003 001:004 001:005 001:006 001:007 001:008 001:009
complete_line --simulate = "$work/scenario.json" --device "001:00"
[[ ${#COMPREPLY[@]} -eq 8 ]] || fail "--device 001:00: ${COMPREPLY[*]}"

# Nothing ran, and nothing was written beside the scenario.
for marker in ran-dollar ran-backquote ran-semicolon ran-newline; do
  [[ ! -e $marker ]] || fail "$marker: a serial number ran"
done
extra=$(ls -A | grep -vx scenario.json)
[[ -z $extra ]] || fail "files written: $extra"

# The fixed values, and the options not yet on the line.
words() { local IFS=' '; echo "${COMPREPLY[*]}"; }
# expect WANT WORDS...: the candidates after WORDS, the last of which is being typed.
expect() {
  local want=$1
  complete_line "${@:2}"
  [[ $(words) == "$want" ]] || fail "after [${*:2}]: [$(words)], not [$want]"
}
expect "headless terminal gtk" --ui ""
expect "terminal" --ui t
expect "serials devices" --list = ""
expect "devices" --list = d
expect "--allow-older" --allow-o
expect "" --yes --y
expect "--help" --headless --he
expect "--headless" -h --he
expect "--json" --simulate --js
expect "" --simulate = x --simulate
expect "--info" --list --json --i

# The file options: --bundle offers folders, --firmware the .dat files first.
mkdir fw
touch fw/a.dat fw/notes.txt
complete_line --bundle ""
[[ $(words) == "fw" ]] || fail "--bundle: [$(words)], not folders only"
complete_line --firmware "fw/"
[[ $(words) == "fw/a.dat" ]] || fail "--firmware fw/: [$(words)], not the .dat file"
rm fw/a.dat
complete_line --firmware "fw/"
[[ $(words) == "fw/notes.txt" ]] || fail "--firmware without .dat: [$(words)]"

# In the user's language the options are the same: the completion reads --help in English.
saved_all=${LC_ALL-} saved_language=${LANGUAGE-}
export LC_ALL=C.UTF-8 LANGUAGE=de
[[ $("$program" --help 2>&1) != $(LC_ALL=C LANGUAGE= "$program" --help 2>&1) ]] ||
  fail "--help is not in German here: the check below would prove nothing"
expect "headless terminal gtk" --ui ""
expect "--allow-older" --allow-o
expect "--json" --simulate --js
export LC_ALL=$saved_all LANGUAGE=$saved_language

if ((failures)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo PASS
