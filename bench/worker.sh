#!/usr/bin/env bash
# The cost of the worker mode: a batch of 8 clips of 10 s (J1's settings: mpeg4 320x240 512 kbit/s
# + aac 64 kbit/s 44.1 kHz, codec threads 1, one job at a time) through quorbel-cli convert in
# process and with --isolate (each job in a quorbel-worker process).
#   bench/worker.sh [--quick] [--runs N]
#     --quick   2 s clips and one run each, to try the script out
#     --runs N  runs per mode (default 3, alternating); the figures are medians
# Reports the wall time of each mode and the peak resident memory of the command and its worker
# together, sampled from /proc the same way for both (quorbel-bench-tree-measure), against the
# targets: wall within 5 %, memory within 40 MiB of the in-process run. Builds in the folder
# bench/run.sh uses; exits non-zero only when something could not run.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
# shellcheck source=common/options.sh
source "$here/common/options.sh"
# shellcheck source=common/clips.sh
source "$here/common/clips.sh"
bench_options 11 "$@"

build=${QUORBEL_BENCH_BUILD:-$top/build/release}
echo "bench: building in $build" >&2
[ -f "$build/CMakeCache.txt" ] || cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUORBEL_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target quorbel-cli quorbel-worker quorbel-bench-gen quorbel-bench-tree-measure >&2
cli=$build/cli/quorbel-cli
measurer=$build/bench/quorbel-bench-tree-measure

if [ "$quick" = 1 ]; then seconds=2; cache=$build/bench-cache/quick; else seconds=10; cache=$build/bench-cache/full; fi
mkdir -p "$cache"
[ -f "$cache/hd-short.mp4" ] || "$build/bench/quorbel-bench-gen" hd "$cache/hd-short.mp4" "$seconds"
link_clips "$cache"

work=$(mktemp -d "${TMPDIR:-/tmp}/quorbel-bench-worker.XXXXXX")
trap 'rm -rf "$work"' EXIT
settings=(-O vcodec=mpeg4 -O s=320x240 -O b=512000 -O acodec=aac -O ab=64000 -O ar=44100 --codec-threads 1 -j 1)

run() { # MODE [--isolate]
  rm -rf "$work/out"
  mkdir -p "$work/out"
  if ! "$measurer" "$work/$1.txt" "$cli" convert "${clips[@]}" -d "$work/out" --ext mp4 --overwrite \
    "${settings[@]}" "${@:2}" >"$work/$1.log" 2>&1; then
    echo "bench: the $1 batch failed; its last lines:" >&2
    tail -n 5 "$work/$1.log" >&2
    exit 1
  fi
}
median() { # FILE COLUMN
  awk -v c="$2" '{print $c}' "$1" | sort -g | awk '{v[NR]=$1} END {print v[int((NR + 1) / 2)]}'
}

for ((r = 0; r < runs; ++r)); do
  run in-process
  run worker --isolate
done

wall_in=$(median "$work/in-process.txt" 1) wall_worker=$(median "$work/worker.txt" 1)
rss_in=$(median "$work/in-process.txt" 2) rss_worker=$(median "$work/worker.txt" 2)
awk -v wi="$wall_in" -v ww="$wall_worker" -v ri="$rss_in" -v rw="$rss_worker" -v n="$runs" -v s="$seconds" 'BEGIN {
  printf "Worker mode: 8 clips of %d s, J1 settings, codec threads 1, medians of %d run(s)\n", s, n
  printf "  in-process: wall %.2f s, peak %.1f MiB (the command)\n", wi, ri / 1024
  printf "  worker:     wall %.2f s, peak %.1f MiB (the command and its worker)\n", ww, rw / 1024
  dw = (ww / wi - 1) * 100; dm = (rw - ri) / 1024
  printf "  wall %+.1f %% (target within 5 %%: %s), memory %+.1f MiB (target within 40 MiB: %s)\n",
         dw, (dw <= 5 ? "met" : "missed"), dm, (dm <= 40 ? "met" : "missed")
}'
