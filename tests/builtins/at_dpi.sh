#!/usr/bin/env bash
# Runs a test program in a Wine prefix of its own whose screen has the given resolution (LogPixels,
# in the two keys Wine reads it from), with QW_EXPECT_DPI set so that the program's tests for that
# resolution run. Arguments: dpi, the program (a full path), its arguments.
set -euo pipefail
dpi=$1
program=$2
shift 2
work=$(mktemp -d "${TMPDIR:-/tmp}/qw_dpi$dpi.XXXXXX")
export WINEPREFIX=$work/prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
wineboot -i >/dev/null 2>&1 </dev/null
for key in 'HKCU\Control Panel\Desktop' 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts'; do
  wine reg add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1 </dev/null
done
wineserver -k
wineserver -w
# The prefix's services started now, detached: started by the program, they would start while it
# runs and ends.
wineboot >/dev/null 2>&1 </dev/null
cd "$(dirname "$program")"
QW_EXPECT_DPI=$dpi wine "$program" "$@"
