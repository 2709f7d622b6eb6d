#!/usr/bin/env bash
# Runs a test program on an X display of 8 bits per pixel (a palette display) of its own, in a Wine
# prefix of its own made on that display, with QW_EXPECT_PALETTE set so that the program's tests
# for palette displays run. Arguments: the program (a full path), its arguments.
set -euo pipefail
program=$1
shift
work=$(mktemp -d "${TMPDIR:-/tmp}/qw_8bit.XXXXXX")
export WINEPREFIX=$work/prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
xvfb=
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# Xvfb picks a free display number and writes it to the descriptor it is given.
Xvfb -displayfd 3 -screen 0 800x600x8 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")
wineboot -i >/dev/null 2>&1 </dev/null
cd "$(dirname "$program")"
QW_EXPECT_PALETTE=1 wine "$program" "$@"
