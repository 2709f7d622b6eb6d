# Sourced by scripts/test, scripts/bench and scripts/profile: one run at a time in a build folder
# ($build). Another would rebuild the programs under this one's, replace CTest's log of it, and
# join its Wine prefix and wineserver from an Xvfb display of its own: the prefix's one desktop
# then spans two displays, and window programs fail with X errors (BadWindow X_UnmapWindow).
# qw_take_run_lock NAME waits for a run that holds the folder (saying so once, as NAME), and takes
# over the folder of a run that ended without giving it back; qw_release_run_lock gives it back.
# QW_RUN_LOCK_POLL: seconds between looks (5).
qw_take_run_lock() {
  run_lock=$build/.test-run
  local said="" other
  while ! mkdir "$run_lock" 2>/dev/null; do
    other=$(cat "$run_lock/pid" 2>/dev/null || true)
    if [ -n "$other" ] && ! kill -0 "$other" 2>/dev/null; then
      rm -rf "$run_lock"
      continue
    fi
    [ -n "$said" ] || echo "$1: waiting for the other run in $build (process ${other:-?}) to end" >&2
    said=1
    sleep "${QW_RUN_LOCK_POLL:-5}"
  done
  echo $$ >"$run_lock/pid"
}

qw_release_run_lock() { rm -rf "$run_lock"; }
