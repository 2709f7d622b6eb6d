# Sourced by scripts/test and scripts/bench: an Xvfb display of our own on the first free number
# (ready before anything uses it) and a persistent wineserver for the Wine prefix inside the build
# folder ($build), both stopped when the sourcing script exits.

xvfb_pid=""
wineserver_started=""
cleanup() {
  if [ -n "$wineserver_started" ]; then wineserver -k >/dev/null 2>&1 || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" >/dev/null 2>&1 || true; wait "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

# Xvfb takes the first free display number itself (its lock file is made atomically) and writes
# it to the pipe once it accepts connections. A number picked here from the lock files could be
# picked by another run starting in the same second: its Xvfb would fail, and its tests would run
# on ours (one pointer and focus for both) until our end took the display away; and a program
# started before Xvfb listens finds no display.
xvfb_pipe=$(mktemp -u "${TMPDIR:-/tmp}/qw_xvfb.XXXXXX")
mkfifo "$xvfb_pipe"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$xvfb_pipe" >/dev/null 2>&1 &
xvfb_pid=$!
display=""
read -r display <"$xvfb_pipe" || true
rm -f "$xvfb_pipe"
if [ -z "$display" ]; then
  echo "wine_session: Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$display"

export WINEPREFIX=$build/wineprefix
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi
# A server of the prefix already running (a manual run's) is used and left running.
. "$here/scripts/wineserver.sh"
qw_start_wineserver
# Xvfb has no window manager: unmanaged windows, and Wine's own fonts in the prefix.
"$here/scripts/wine_prefix_setup"
# A crashed program starts the automatic debugger, which waits for ever here: a test that crashed
# would hold its CTest slot until the time-out. A debugger command that ends at once lets the
# crashed program end with its failure (Wine still prints the fault line).
if ! grep -q '^"Debugger"="cmd.exe /c rem' "$WINEPREFIX/system.reg" 2>/dev/null; then
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger \
    /d 'cmd.exe /c rem %ld %ld' /f >/dev/null 2>&1 </dev/null
fi
# Start the prefix's services now, detached from our output: started later by the first program,
# they would inherit our pipes and keep a reader (CTest, a pipe into less) waiting after the end.
wineboot >/dev/null 2>&1 </dev/null
