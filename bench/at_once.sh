#!/usr/bin/env bash
# "Convert at once": four clips of 8 s (720p H.264 + AAC MP4, 576p MPEG-2 program stream, 360p
# H.264 MPEG-TS, 480p MPEG-4 AVI) converted to "MP4 - MPEG4 Video (*.mp4)" with its default
# profile, as the window converts them, through quorbel-cli convert --format with one file at a
# time and with two at once.
#   bench/at_once.sh [--quick] [--runs N]
#     --quick   2 s clips and one run each, to try the script out
#     --runs N  runs per setting (default 3, alternating); the figures are medians
# Reports the wall time of each and their ratio against the target (two at once within 0.75 of
# one at a time, on 2 cores). Builds in the folder bench/run.sh uses; exits non-zero only when
# something could not run.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
# shellcheck source=common/options.sh
source "$here/common/options.sh"
bench_options 11 "$@"

build=${QUORBEL_BENCH_BUILD:-$top/build/release}
echo "bench: building in $build" >&2
[ -f "$build/CMakeCache.txt" ] || cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUORBEL_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target quorbel-cli quorbel-worker quorbel-bench-gen >&2
cli=$build/cli/quorbel-cli

if [ "$quick" = 1 ]; then seconds=2; cache=$build/bench-cache/at-once-quick; else seconds=8; cache=$build/bench-cache/at-once; fi
mkdir -p "$cache"
clips=()
for kind in hd:mp4 dvd:mpg ts:ts avi:avi; do
  clip="$cache/${kind%%:*}.${kind##*:}"
  [ -f "$clip" ] || "$build/bench/quorbel-bench-gen" "${kind%%:*}" "$clip" "$seconds"
  clips+=("$clip")
done

work=$(mktemp -d "${TMPDIR:-/tmp}/quorbel-bench-at-once.XXXXXX")
trap 'rm -rf "$work"' EXIT

run() { # AT_ONCE
  rm -rf "$work/out"
  mkdir -p "$work/out"
  local start end
  start=$(date +%s.%N)
  if ! "$cli" convert --format "MP4 - MPEG4 Video (*.mp4)" --at-once "$1" -d "$work/out" "${clips[@]}" \
    >"$work/$1.log" 2>&1; then
    echo "bench: the batch with $1 at once failed; its last lines:" >&2
    tail -n 5 "$work/$1.log" >&2
    exit 1
  fi
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN {print b - a}' >>"$work/$1.txt"
}
median() { # FILE
  sort -g "$1" | awk '{v[NR]=$1} END {print v[int((NR + 1) / 2)]}'
}

for ((r = 0; r < runs; ++r)); do
  run 1
  run 2
done

awk -v one="$(median "$work/1.txt")" -v two="$(median "$work/2.txt")" -v n="$runs" -v s="$seconds" 'BEGIN {
  printf "Convert at once: 4 clips of %d s to MP4 - MPEG4 Video, medians of %d run(s)\n", s, n
  printf "  one at a time: wall %.2f s\n  two at once:   wall %.2f s\n", one, two
  r = two / one
  printf "  ratio %.2f (target at most 0.75: %s)\n", r, (r <= 0.75 ? "met" : "missed")
}'
