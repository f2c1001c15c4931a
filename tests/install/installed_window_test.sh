#!/usr/bin/env bash
# The installed window on an X server (Xvfb), from a fresh prefix with the build and source trees
# hidden: at start-up it registers the installed WMV Parser for the user (the reg.sh of the
# installation, not the build tree's), and Help (F1) opens the installed help page.
#   installed_window_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd -P) source=$(cd "$2" && pwd -P)
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=stage.sh
. "$here/stage.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

stage_installation "$build" "$work"
# The X server's starter, outside the trees that are hidden.
cp "$source/scripts/with-xvfb.sh" "$work/"

cat >"$work/session.sh" <<'EOF_SESSION'
#!/usr/bin/env bash
# Runs on the X server with the trees hidden: $1 the prefix, $2 the work folder.
set -euo pipefail
prefix=$1 work=$2 log=$2/stderr.log
fail() { echo "installed window test: $*" >&2; cat "$log" >&2; exit 1; }
await() {
  local seconds=$1
  shift
  for _ in $(seq $((seconds * 10))); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}
registered() { grep -qF "$prefix/lib/quorbel/libtorvane.so" "$QUORBEL_REGISTRY" 2>/dev/null; }
titled() { xwininfo -root -tree | grep -qF '"Quorbel"'; }
opened_help() { grep -qxF "Open: file://$prefix/share/quorbel/help/index.html" "$log"; }

export XDG_CONFIG_HOME="$work/config" QUORBEL_REGISTRY="$work/registry" QUORBEL_ANSWER_DIALOGS=1
"$prefix/bin/quorbel" 2>"$log" &
pid=$!
await 30 titled || fail "no window titled Quorbel"
await 30 registered || fail "the window did not register the installed WMV Parser"
grep -qF "WMV Parser" "$QUORBEL_REGISTRY" || fail "the registry has no WMV Parser"
window=$(xdotool search --name '^Quorbel$' | head -n 1)
xdotool windowfocus --sync "$window"
xdotool key F1
await 30 opened_help || fail "F1 did not open the installed help page $prefix/share/quorbel/help/index.html"
xdotool key ctrl+q
await 30 bash -c "! kill -0 $pid 2>/dev/null" || fail "Ctrl+Q did not end the program"
wait "$pid" || fail "the program ended with status $?"
EOF_SESSION
chmod +x "$work/session.sh"

hidden "$build" "$source" "$work/with-xvfb.sh" -screen 0 1280x1024x24 -- "$work/session.sh" "$prefix" "$work"
echo "installed window test: registered the installed WMV Parser, opened the installed help"
