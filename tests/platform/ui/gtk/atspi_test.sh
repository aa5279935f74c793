#!/bin/sh
# Runs atspi_test.py in a D-Bus session of its own; skipped (77), with what is missing, where
# the accessibility packages are not installed.
# Usage: atspi_test.sh FLUSHUTIL WORK_FOLDER
set -eu
here=$(dirname "$0")
python=/usr/bin/python3
missing=""
command -v dbus-run-session >/dev/null || missing="$missing dbus"
command -v Xvfb >/dev/null || missing="$missing xvfb"
[ -x /usr/libexec/at-spi-bus-launcher ] || missing="$missing at-spi2-core"
"$python" -c "import pyatspi" 2>/dev/null || missing="$missing python3-pyatspi"
if [ -n "$missing" ]; then
  echo "skipped: not installed:$missing"
  exit 77
fi
rm -rf "$2"
exec dbus-run-session -- "$python" "$here/atspi_test.py" "$1" "$2"
