#!/usr/bin/env bash
# Runs a command on an X server of its own (Xvfb), stopped after it, with DISPLAY set.
# The server picks its display number itself (-displayfd): it takes only a number it can hold
# whole, lock file and sockets, so a server of another suite, user or namespace on the same
# machine is never mistaken for this one. Local clients need no cookie.
#   with-xvfb.sh [XVFB_ARGUMENT...] -- COMMAND...
set -euo pipefail
server_arguments=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  server_arguments+=("$1")
  shift
done
[ $# -gt 1 ] || { echo "usage: with-xvfb.sh [XVFB_ARGUMENT...] -- COMMAND..." >&2; exit 2; }
shift

work=$(mktemp -d)
server=
stop() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap stop EXIT
mkfifo "$work/display"
Xvfb -displayfd 3 -nolisten tcp "${server_arguments[@]}" 3>"$work/display" 2>"$work/server.log" &
server=$!
number=
read -r -t 30 number <"$work/display" || true
[ -n "$number" ] || { echo "Xvfb did not start: $(tail -n 5 "$work/server.log")" >&2; exit 1; }
unset XAUTHORITY
DISPLAY=:$number "$@"
