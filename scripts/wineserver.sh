# Sourced by scripts/run and scripts/wine_session.sh: the wineserver of $WINEPREFIX, as Wine itself
# answers. qw_start_wineserver starts a persistent one unless one runs already (wineserver -p
# answers 2 then) and sets wineserver_started=1 only when it started it, so that the caller stops
# only its own. qw_wineserver_running tells whether a server of the prefix runs: its socket under
# the server folder Wine names after the prefix's device and inode (server-DEV-INODE, hex), in
# whichever of Wine's temporary folders holds it (.wine-UID, or wine-XXXXXX of this Wine), taking
# connections.

qw_start_wineserver() {
  local rc=0
  wineserver -p >/dev/null 2>&1 || rc=$?
  case $rc in
    0) wineserver_started=1 ;;
    2) ;;  # a server of the prefix runs already: somebody else's
    *) echo "wineserver -p failed with $rc" >&2; return 1 ;;
  esac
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
