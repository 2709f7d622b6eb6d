# Sourced by scripts/run and scripts/wine_session.sh: the wineserver of $WINEPREFIX, as Wine itself
# answers. qw_start_wineserver starts a persistent one unless one runs already (wineserver -p
# answers 2 then) and sets wineserver_started=1 only when it started it, so that the caller stops
# only its own. qw_wineserver_running tells whether a server of the prefix runs: its socket under
# the server folder Wine names after the prefix's device and inode (server-DEV-INODE, hex), in
# whichever of Wine's temporary folders holds it (.wine-UID, or wine-XXXXXX of this Wine), taking
# connections.

qw_start_wineserver() {
  local rc=0
  qw_raise_descriptor_limit
  wineserver -p >/dev/null 2>&1 || rc=$?
  case $rc in
    0) wineserver_started=1 ;;
    2) ;;  # a server of the prefix runs already: somebody else's
    *) echo "wineserver -p failed with $rc" >&2; return 1 ;;
  esac
}

# The wineserver holds a descriptor for every thread, socket, file and event of every program of
# the prefix: a whole test run (fifteen programs at once, one of them with over a hundred socket
# threads) needs far more than the usual 1024, and past its limit the server refuses opens in
# every program. The server inherits the limit of the shell that starts it: the soft limit goes up
# to the hard one (and the hard one to 65536 where that is allowed).
qw_raise_descriptor_limit() {
  local hard
  hard=$(ulimit -Hn)
  if [ "$hard" != unlimited ] && [ "$hard" -lt 65536 ]; then
    ulimit -Hn 65536 2>/dev/null || true
    hard=$(ulimit -Hn)
  fi
  [ "$hard" = unlimited ] && hard=65536
  ulimit -Sn "$hard" 2>/dev/null || true
  if [ "$(ulimit -Sn)" != unlimited ] && [ "$(ulimit -Sn)" -lt 4096 ]; then
    echo "wineserver: only $(ulimit -Sn) open files allowed; programs running at once may be refused files" >&2
  fi
}

qw_wineserver_running() {
  local name socket
  name=server-$(printf '%x' "$(stat -c %d "$WINEPREFIX")")-$(printf '%x' "$(stat -c %i "$WINEPREFIX")")
  for socket in "${TMPDIR:-/tmp}"/.wine-"$(id -u)"/"$name"/socket "${TMPDIR:-/tmp}"/wine-*/"$name"/socket; do
    [ -S "$socket" ] || continue
    if python3 -c 'import socket, sys; s = socket.socket(socket.AF_UNIX); s.connect(sys.argv[1])' "$socket" 2>/dev/null; then
      return 0
    fi
  done
  return 1
}
