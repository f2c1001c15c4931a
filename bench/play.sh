#!/usr/bin/env bash
# Measures preview playback through quorbel-play with its real renderers (video converted into
# a 1280x720 picture, as the large preview shows it, audio on the sound device, whose clock times
# the graph) on generated H.264 + AAC clips: 1280x720 at 29.97 fps, and 1920x1080 at 30 fps and
# 8 Mbit/s. Where no sound server runs, it starts a private pulseaudio with a
# null sink for the run, when pulseaudio is installed; else the audio goes to a null renderer and
# the system clock times the graph (the report names the renderers used).
#   - wall time against the clip's length (target: within 2 %),
#   - the largest distance between a video frame's presentation and the clock (target: 20 ms),
#   - video frames dropped and late (target: none dropped),
#   - CPU beyond the decoders' own: playing's CPU (the picture's conversion and the sound output
#     included) minus quorbel-bench-decode's on the same clip, per second of playback (target:
#     under half a core),
#   - peak memory of a clip three times as long (target: flat, ratio near 1),
#   - the time from Play to the first frame presented (target: 300 ms).
#   bench/play.sh [--quick]    (--quick: 720p clips of 6 s and 2 s and a 1080p clip of 5 s instead
#                               of 30 s, 10 s and 10 s)
# Builds what it needs in build/release (or QUORBEL_BENCH_BUILD), caches the clips in
# <build>/bench-cache. Exits non-zero only when something could not run.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
quick=0
case "${1:-}" in
  --quick) quick=1 ;;
  -h|--help) sed -n '2,19s/^# \{0,1\}//p' "$0"; exit 0 ;;
  "") ;;
  *) echo "bench: unknown argument '$1' (try --help)" >&2; exit 2 ;;
esac

build=${QUORBEL_BENCH_BUILD:-$top/build/release}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUORBEL_BENCH=ON >/dev/null
fi
grep -q '^QUORBEL_BENCH:BOOL=ON$' "$build/CMakeCache.txt" || cmake "$build" -DQUORBEL_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target quorbel-play quorbel-bench-gen quorbel-bench-measure quorbel-bench-decode >&2

play=$build/app/player/quorbel-play
gen=$build/bench/quorbel-bench-gen
measurer=$build/bench/quorbel-bench-measure
decoder=$build/bench/quorbel-bench-decode

if [ "$quick" = 1 ]; then long=6; short=2; full=5; else long=30; short=10; full=10; fi
cache=$build/bench-cache/play
mkdir -p "$cache"
for clip in "hd $long" "hd $short" "fhd $full"; do
  read -r kind seconds <<<"$clip"
  file=$cache/$kind-$seconds.mp4
  [ -f "$file" ] || { echo "bench: generating $(basename "$file")" >&2; "$gen" "$kind" "$file" "$seconds"; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/quorbel-play-bench.XXXXXX")
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
# A private sound server with a null sink when none answers: the audio renderer then plays (and
# times the graph) as it would on a desktop.
if ! command -v pulseaudio >/dev/null; then
  echo "bench: the pulseaudio program is not installed: no private sound server; the audio plays on the running server, if any, else into a null renderer" >&2
elif ! pactl info >/dev/null 2>&1; then
  mkdir -p "$work/sound"
  HOME=$work/sound XDG_RUNTIME_DIR=$work/sound XDG_CONFIG_HOME=$work/sound PULSE_RUNTIME_PATH=$work/sound \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes \
    --load="module-null-sink sink_name=quiet" \
    --load="module-native-protocol-unix socket=$work/sound/native auth-anonymous=1" >"$work/sound.log" 2>&1 &
  server_pid=$!
  for _ in $(seq 50); do [ -S "$work/sound/native" ] && break; sleep 0.1; done
  if [ -S "$work/sound/native" ]; then export PULSE_SERVER=unix:$work/sound/native; fi
fi
# No registered splitter is needed for MP4; an empty registry keeps the run independent of the user's.
export QUORBEL_REGISTRY=$work/registry

field() { # JSON KEY: the number after "KEY": in the report
  sed -n "s/.*\"$2\": \([0-9.]*\).*/\1/p" <<<"$1"
}
video_field() { # JSON KEY: of the video stream
  sed -n "s/.*{\"type\": \"video\", \([^}]*\)}.*/\1/p" <<<"$1" | sed -n "s/.*\"$2\": \([0-9]*\).*/\1/p"
}

run_play() { # CLIP RESULT_FILE: prints the JSON report
  "$measurer" "$2" "$play" "$1" --json --size 1280x720
}

# KIND SECONDS: plays the clip and its decoding floor; sets wall, cpu, rss, decode and report.
measure() {
  local clip=$cache/$1-$2.mp4 status decode_status
  report=$(run_play "$clip" "$work/play-$1-$2")
  read -r wall cpu rss status <"$work/play-$1-$2"
  [ "$status" = 0 ] || { echo "bench: quorbel-play failed on $clip" >&2; exit 1; }
  "$measurer" "$work/decode-$1-$2" "$decoder" "$clip" >/dev/null
  read -r _ decode _ decode_status <"$work/decode-$1-$2"
  [ "$decode_status" = 0 ] || { echo "bench: quorbel-bench-decode failed on $clip" >&2; exit 1; }
}

# TITLE SECONDS: the report of the last measure.
print_report() {
  local played distance dropped late rendered first renderers
  played=$(field "$report" played_s)
  distance=$(field "$report" max_clock_distance_ms)
  dropped=$(video_field "$report" dropped)
  late=$(video_field "$report" late)
  rendered=$(video_field "$report" rendered)
  first=$(field "$report" first_frame_ms)
  renderers=$(sed -n 's/.*"filters": \[\([^]]*\)\].*/\1/p' <<<"$report" | tr -d '"' | tr ',' '\n' | sed 's/^ //' |
    grep 'Renderer$' | paste -sd, - | sed 's/,/, /g')
  awk -v title="$1" -v clip="$2" -v wall="$wall" -v played="$played" -v distance="$distance" \
      -v dropped="$dropped" -v late="$late" -v rendered="$rendered" -v cpu="$cpu" -v decode="$decode" \
      -v first="${first:--1}" -v renderers="$renderers" 'BEGIN {
    off = (wall - clip) / clip * 100
    beyond = (cpu - decode) / wall
    printf "Playback of a %d s %s clip at --size 1280x720 (%s)\n", clip, title, renderers
    printf "  %-34s %8.2f s  (clip %d s, played %.2f s): %+.2f %%  %s\n", "wall time", wall, clip, played, off, (off <= 2 && off >= -2) ? "ok" : "MISSED (2 %)"
    printf "  %-34s %8.2f ms  %s\n", "largest clock distance (video)", distance, distance <= 20 ? "ok" : "MISSED (20 ms)"
    printf "  %-34s %8d of %d (late %d)  %s\n", "video frames dropped", dropped, rendered + dropped, late, dropped == 0 ? "ok" : "MISSED (none)"
    printf "  %-34s %8.2f s CPU (decoding alone %.2f s)\n", "CPU of playing", cpu, decode
    printf "  %-34s %8.3f of a core  %s\n", "CPU beyond decoding", beyond, beyond < 0.5 ? "ok" : "MISSED (0.5)"
    printf "  %-34s %8.1f ms  %s\n", "first frame after Play", first, (first >= 0 && first <= 300) ? "ok" : "MISSED (300 ms)"
  }'
}

measure hd "$short"
rss_short=$rss
measure hd "$long"
print_report "1280x720 29.97 fps H.264 + AAC" "$long"
awk -v rl="$rss" -v rs="$rss_short" -v long="$long" -v short="$short" 'BEGIN {
  printf "  %-34s %8.0f KiB (%d s clip) vs %.0f KiB (%d s): ratio %.2f\n", "peak memory", rl, long, rs, short, rl / rs
}'
measure fhd "$full"
print_report "1920x1080 30 fps 8 Mbit/s H.264 + AAC" "$full"
