#!/usr/bin/env bash
# scripts/run and the wineserver of its Wine prefix, on a prefix of this test's own: a server that
# somebody else started is still running after the run, and the shared check sees it; without one,
# the run starts its own and stops it at its end. Arguments: the source folder, the build folder.
set -euo pipefail
here=$1
export QW_BUILD_DIR=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/qw_run_server.XXXXXX")
export WINEPREFIX=$work/prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
. "$here/scripts/wineserver.sh"

fail() { echo "run_wineserver: $*" >&2; exit 1; }
# Waits up to ten seconds for the server to be (or not to be) running.
expect_running() {
  for _ in $(seq 100); do
    if qw_wineserver_running; then [ "$1" = yes ] && return 0; else [ "$1" = no ] && return 0; fi
    sleep 0.1
  done
  return 1
}

wineboot -i >/dev/null 2>&1 </dev/null
wineserver -w
expect_running no || fail "a server runs after the prefix was made"
application=$WINEPREFIX/drive_c/windows/system32/hostname.exe
[ -f "$application" ] || fail "no $application in the prefix"

# Somebody else's server.
wineserver -p >/dev/null 2>&1
expect_running yes || fail "the check does not see the server that was started"
QW_WINEPREFIX=$WINEPREFIX "$here/scripts/run" "$application" >/dev/null || fail "the run failed"
expect_running yes || fail "the run stopped a server it did not start"
wineserver -k
expect_running no || fail "the server did not stop"

# None running: the run's own, stopped at its end.
QW_WINEPREFIX=$WINEPREFIX "$here/scripts/run" "$application" >/dev/null || fail "the run failed"
expect_running no || fail "the run left its own server running"
echo "run_wineserver: passed"
