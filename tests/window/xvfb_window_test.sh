#!/usr/bin/env bash
# The program on a real X server (Xvfb): its window appears with the title "Quorbel", and F5
# converts the files of its command line into the stored output folder, ending with
# "All Conversions Completed"; Ctrl+Q ends it. Message boxes are written to standard error and
# answered (QUORBEL_ANSWER_DIALOGS); keys are typed through the XTEST extension (xdotool).
#   xvfb_window_test.sh QUORBEL QUORBEL_CLI FIXTURE_DIR
set -euo pipefail
program=$1 cli=$2 fixtures=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export XDG_CONFIG_HOME="$work/config" QUORBEL_REGISTRY="$work/registry" QUORBEL_ANSWER_DIALOGS=1
mkdir -p "$XDG_CONFIG_HOME/Tamsery" "$work/out"
# Line 11 of the format list: "MP4 - MPEG4 Video (*.mp4)".
cat >"$XDG_CONFIG_HOME/Tamsery/Quorbel.ini" <<EOF
[General]
Output%20Folder=$work/out
ComboOutputFormat=10
Overwrite=0
DropDownItems=27
LetterBox=0
EOF

cat >"$work/session.sh" <<'EOF'
#!/usr/bin/env bash
# Runs on the X server: $1 program, $2 log, then the files to list.
set -euo pipefail
program=$1 log=$2
shift 2
fail() { echo "xvfb test: $*" >&2; cat "$log" >&2; exit 1; }
# Waits up to $1 seconds for the command after it to succeed.
await() {
  local seconds=$1
  shift
  for _ in $(seq $((seconds * 10))); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}
logged() { grep -qF "$1" "$log"; }
titled() { xwininfo -root -tree | grep -qF '"Quorbel"'; }

"$program" "$@" 2>"$log" &
pid=$!
await 30 titled || fail "no window titled Quorbel"
await 30 logged "Files listed: $#" || fail "the command line's files were not listed"
window=$(xdotool search --name '^Quorbel$' | head -n 1)
xdotool windowfocus --sync "$window"
xdotool key F5
await 120 logged "Information: All Conversions Completed" || fail "the batch did not complete"
xdotool key ctrl+q
await 30 bash -c "! kill -0 $pid 2>/dev/null" || fail "Ctrl+Q did not end the program"
wait "$pid" || fail "the program ended with status $?"
EOF
chmod +x "$work/session.sh"

"$here/../../scripts/with-xvfb.sh" -screen 0 1280x1024x24 -- "$work/session.sh" "$program" "$work/stderr.log" \
  "$fixtures/avi_mpeg4_mp3.avi" "$fixtures/wav_pcm_s16le.wav"

# Both files were converted, into the stored folder, and the outputs read back.
outputs=("$work"/out/*.mp4)
[ "${#outputs[@]}" -eq 2 ] || { echo "xvfb test: expected 2 outputs, found: ${outputs[*]}" >&2; exit 1; }
"$cli" probe "${outputs[@]}" >"$work/probe.json" || { cat "$work/probe.json" >&2; exit 1; }
grep -qE '"video_streams": ?1' "$work/probe.json" || { cat "$work/probe.json" >&2; exit 1; }
echo "xvfb test: window titled Quorbel; F5 converted ${#outputs[@]} files"
