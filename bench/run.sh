#!/usr/bin/env bash
# Measures the engine (through quorbel-cli) against the codec floor (quorbel-bench-floor).
#   bench/run.sh [--quick] [--runs N] [--formats]
#     --quick   short sources and one run each, to try the script out
#     --runs N  runs per measurement (default 3), the engine and the floor in turn; the tables
#               show medians
#     --formats only the table of the newer formats (H.264, H.265, VP9, AV1, FLAC, Opus, ALAC)
# Builds what it needs (Release; reuses build/release or a Release build/ of the repository,
# or the build folder named by QUORBEL_BENCH_BUILD), generates its sources once into
# <build>/bench-cache, prints the tables. Exits non-zero only when something could not run;
# missed targets are reported, not failed. QUORBEL_BENCH_CLI names another quorbel-cli to measure.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
# shellcheck source=common/options.sh
source "$here/common/options.sh"
# shellcheck source=common/clips.sh
source "$here/common/clips.sh"
formats_only=0
other_args=()
for arg in "$@"; do
  if [ "$arg" = --formats ]; then formats_only=1; else other_args+=("$arg"); fi
done
bench_options 10 "${other_args[@]}"

# --- build ------------------------------------------------------------------------------------
if [ -n "${QUORBEL_BENCH_BUILD:-}" ]; then
  build=$QUORBEL_BENCH_BUILD
elif [ -f "$top/build/release/CMakeCache.txt" ]; then
  build=$top/build/release
elif [ -f "$top/build/CMakeCache.txt" ] && grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$top/build/CMakeCache.txt"; then
  build=$top/build
else
  build=$top/build/release
fi
echo "bench: building in $build" >&2
if [ -f "$build/CMakeCache.txt" ]; then
  cmake -S "$top" -B "$build" -DQUORBEL_BENCH=ON >/dev/null
else
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUORBEL_BENCH=ON >/dev/null
fi
grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$build/CMakeCache.txt" ||
  echo "bench: warning: $build is not a Release build; the figures mean little" >&2
cmake --build "$build" -j2 --target quorbel-cli quorbel-bench-floor quorbel-bench-gen quorbel-bench-measure >&2

cli=${QUORBEL_BENCH_CLI:-$build/cli/quorbel-cli}
floor=$build/bench/quorbel-bench-floor
gen=$build/bench/quorbel-bench-gen
measurer=$build/bench/quorbel-bench-measure

# --- sources ----------------------------------------------------------------------------------
if [ "$quick" = 1 ]; then long=6; short=2; cache=$build/bench-cache/quick; else long=60; short=10; cache=$build/bench-cache/full; fi
mkdir -p "$cache"
generate() { # KIND FILE SECONDS
  [ -f "$2" ] && return 0
  echo "bench: generating $(basename "$2") ($3 s)" >&2
  "$gen" "$1" "$2" "$3"
}
generate hd "$cache/hd-long.mp4" "$long"
generate hd "$cache/hd-short.mp4" "$short"
generate dvd "$cache/dvd-long.mpg" "$long"
generate wav "$cache/tone-long.wav" "$long"
link_clips "$cache"

work=$(mktemp -d "${TMPDIR:-/tmp}/quorbel-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# --- what the CLI can do ----------------------------------------------------------------------
convert_help=$("$cli" convert --help 2>&1 || true)
has_threads=0
has_batch=0
grep -q -- '--codec-threads' <<<"$convert_help" && has_threads=1
grep -q -- '--ext' <<<"$convert_help" && grep -qE -- '(^|[[:space:]])-j' <<<"$convert_help" && has_batch=1
notes=()
if [ "$has_threads" = 1 ]; then
  threads=1
  engine_threads=(--codec-threads 1)
else
  threads=0
  engine_threads=()
  notes+=("the CLI has no --codec-threads: engine at its default (0 = one per core), floor at 0 too")
fi

# --- measuring --------------------------------------------------------------------------------
# run_once NAME COMMAND... : one run of COMMAND with a fresh output folder ($work/out); appends
# its "wall cpu rss_kib" to $work/NAME.txt. False, and noted, when it failed.
run_once() {
  local name=$1
  shift
  rm -rf "$work/out"
  mkdir -p "$work/out"
  "$measurer" "$work/$name.txt" "$@" >"$work/$name.log" 2>&1 && return 0
  echo "bench: $name failed; its last lines:" >&2
  tail -n 5 "$work/$name.log" >&2
  echo "$name" >>"$work/failures"
  return 1
}
# medians NAME : "wall cpu rss_kib", the medians of NAME's runs.
medians() {
  local values=()
  for column in 1 2 3; do
    values+=("$(awk -v c="$column" '{print $c}' "$work/$1.txt" | sort -g | awk '{v[NR]=$1} END {print v[int((NR + 1) / 2)]}')")
  done
  echo "${values[*]}"
}
# measure NAME COMMAND... : runs COMMAND $runs times; prints its medians, or "failed".
measure() {
  local name=$1
  shift
  rm -f "$work/$name.txt"
  for ((run = 0; run < runs; ++run)); do
    run_once "$name" "$@" || { echo failed; return 0; }
  done
  medians "$name"
}

declare -A job_source job_engine job_floor job_ext
job_source[J1]=$cache/hd-long.mp4
job_ext[J1]=mp4
job_engine[J1]="-O vcodec=mpeg4 -O s=320x240 -O b=512000 -O acodec=aac -O ab=64000 -O ar=44100"
job_floor[J1]="f=mp4 vcodec=mpeg4 s=320x240 b=512000 acodec=aac ab=64000 ar=44100"
job_source[J2]=$cache/hd-long.mp4
job_ext[J2]=mp4
job_engine[J2]="-O vcodec=libx264 -O preset=medium -O s=640x480 -O b=2000000 -O acodec=aac -O ab=64000 -O ar=48000"
job_floor[J2]="f=mp4 vcodec=libx264 v:preset=medium s=640x480 b=2000000 acodec=aac ab=64000 ar=48000"
# What the engine's dvd target sets (PAL for a 25 fps source).
job_source[J3]=$cache/dvd-long.mpg
job_ext[J3]=mpg
job_engine[J3]="-O target=dvd"
job_floor[J3]="f=dvd vcodec=mpeg2video s=720x576 r=25 b=6000000 v:g=15 v:maxrate=9000000 v:minrate=0 v:bufsize=1835008 acodec=ac3 ab=448000 ar=48000"
job_source[J4]=$cache/hd-long.mp4
job_ext[J4]=mp4
job_engine[J4]="-O vcodec=copy -O acodec=copy"
job_floor[J4]="vcodec=copy acodec=copy --copy-to $work/out/floor.mp4"
job_source[J5]=$cache/tone-long.wav
job_ext[J5]=mp3
job_engine[J5]="-O acodec=libmp3lame -O ab=192000"
job_floor[J5]="f=mp3 acodec=libmp3lame ab=192000"

# The newer formats, at the speed settings the catalogue gives them; the video ones on the short
# clip (their encoders are the slowest here), the audio ones on the WAV.
new_jobs=(N1 N2 N3 N4 N5 N6 N7)
declare -A job_label
job_label[N1]="H.264 libx264 veryfast crf 23 + aac, MP4"
job_source[N1]=$cache/hd-short.mp4
job_ext[N1]=mp4
job_engine[N1]="-O vcodec=libx264 -O preset=veryfast -O crf=23 -O acodec=aac -O ab=128000 -O ar=48000"
job_floor[N1]="f=mp4 vcodec=libx264 v:preset=veryfast v:crf=23 acodec=aac ab=128000 ar=48000"
job_label[N2]="H.265 libx265 ultrafast crf 28 hvc1 + aac, MP4"
job_source[N2]=$cache/hd-short.mp4
job_ext[N2]=mp4
job_engine[N2]="-O vcodec=libx265 -O preset=ultrafast -O crf=28 -O vtag=hvc1 -O acodec=aac -O ab=128000 -O ar=48000"
job_floor[N2]="f=mp4 vcodec=libx265 v:preset=ultrafast v:crf=28 acodec=aac ab=128000 ar=48000"
job_label[N3]="VP9 libvpx-vp9 realtime cpu-used 8 row-mt crf 32 + libopus, WebM"
job_source[N3]=$cache/hd-short.mp4
job_ext[N3]=webm
job_engine[N3]="-O vcodec=libvpx-vp9 -O deadline=realtime -O cpu-used=8 -O row-mt=1 -O crf=32 -O acodec=libopus -O ab=96000 -O ar=48000"
job_floor[N3]="f=webm vcodec=libvpx-vp9 v:deadline=realtime v:cpu-used=8 v:row-mt=1 v:crf=32 acodec=libopus ab=96000 ar=48000"
job_label[N4]="AV1 libsvtav1 preset 12 crf 35 + libopus, MKV"
job_source[N4]=$cache/hd-short.mp4
job_ext[N4]=mkv
job_engine[N4]="-O vcodec=libsvtav1 -O preset=12 -O crf=35 -O acodec=libopus -O ab=96000 -O ar=48000"
job_floor[N4]="f=matroska vcodec=libsvtav1 v:preset=12 v:crf=35 acodec=libopus ab=96000 ar=48000"
job_label[N5]="FLAC, .flac"
job_source[N5]=$cache/tone-long.wav
job_ext[N5]=flac
job_engine[N5]="-O acodec=flac"
job_floor[N5]="f=flac acodec=flac"
job_label[N6]="Opus libopus 96 kbit/s, .opus"
job_source[N6]=$cache/tone-long.wav
job_ext[N6]=opus
job_engine[N6]="-O acodec=libopus -O ab=96000"
job_floor[N6]="f=opus acodec=libopus ab=96000"
job_label[N7]="Apple Lossless alac, .m4a"
job_source[N7]=$cache/tone-long.wav
job_ext[N7]=m4a
job_engine[N7]="-O acodec=alac"
job_floor[N7]="f=ipod acodec=alac"

# The thread setting first, so that a job's own --codec-threads (given later) wins.
run_engine() { # JOB SOURCE [EXTRA CLI ARGS...]
  local job=$1 source=$2
  # shellcheck disable=SC2086
  measure "engine-$job-$(basename "$source")" "$cli" convert "${engine_threads[@]}" "$source" \
    -o "$work/out/engine.${job_ext[$job]}" ${job_engine[$job]} "${@:3}"
}
# compare LABEL JOB FLOOR_THREADS [EXTRA CLI ARGS...] : the engine and the floor on JOB's source,
# run in turn (engine, floor, engine, ...) so that a drift of the shared machine's speed reaches
# both alike. Prints two lines: the engine's medians, the floor's ("failed" for a side that failed).
compare() {
  local label=$1 job=$2 floor_threads=$3
  local source=${job_source[$job]}
  local e="engine-$job-$label" f="floor-$job-$label" e_ok=1 f_ok=1
  rm -f "$work/$e.txt" "$work/$f.txt"
  for ((run = 0; run < runs; ++run)); do
    # shellcheck disable=SC2086
    [ "$e_ok" = 0 ] || run_once "$e" "$cli" convert "${engine_threads[@]}" "$source" \
      -o "$work/out/engine.${job_ext[$job]}" ${job_engine[$job]} "${@:4}" || e_ok=0
    # shellcheck disable=SC2086
    [ "$f_ok" = 0 ] || run_once "$f" "$floor" "$source" --threads "$floor_threads" ${job_floor[$job]} || f_ok=0
  done
  if [ "$e_ok" = 1 ]; then medians "$e"; else echo failed; fi
  if [ "$f_ok" = 1 ]; then medians "$f"; else echo failed; fi
}

mib() { awk -v k="$1" 'BEGIN {printf "%.1f", k / 1024}'; }
cores=$(nproc)
# The limit no arrangement of the floor's codecs can beat: its CPU time spread over every core.
limit() { awk -v c="$1" -v n="$cores" 'BEGIN {printf "%.3f", c / n}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.3f", a / b; else printf "-"}'; }

echo
echo "Quorbel engine vs codec floor ($([ "$quick" = 1 ] && echo "quick: ${long} s sources, 1 run" || echo "${long} s sources, median of $runs runs"); codec threads $threads; $cores cores, load $(cut -d' ' -f1-3 /proc/loadavg))"
echo
table_head() {
  printf '%-4s | %8s %8s %8s | %8s %8s %8s | %7s %7s %7s %8s | %7s %7s\n' job "eng wall" "eng cpu" "eng MiB" "flr wall" "flr cpu" "flr MiB" "wall x" "cpu x" "rss x" "rss +MiB" limit "eng/lim"
  printf '%s\n' "-----+----------------------------+----------------------------+-----------------------------------+----------------"
}
table_row() { # JOB ENGINE_RESULT FLOOR_RESULT
  if [ "$2" = failed ] || [ "$3" = failed ]; then
    printf '%-4s | %s\n' "$1" "engine: $2 / floor: $3"
    return
  fi
  local ew ec er fw fc fr
  read -r ew ec er <<<"$2"
  read -r fw fc fr <<<"$3"
  printf '%-4s | %8s %8s %8s | %8s %8s %8s | %7s %7s %7s %8s | %7s %7s\n' "$1" "$ew" "$ec" "$(mib "$er")" "$fw" "$fc" "$(mib "$fr")" \
    "$(ratio "$ew" "$fw")" "$(ratio "$ec" "$fc")" "$(ratio "$er" "$fr")" "$(mib $((er - fr)))" "$(limit "$fc")" "$(ratio "$ew" "$(limit "$fc")")"
}
# new_formats_table: the newer formats at codec threads 0 on both sides, as the catalogue runs
# them (one job at a time gets every core).
new_formats_table() {
  echo "Newer formats (codec threads 0, the engine's choice; the floor one per core):"
  table_head
  local job e f
  for job in "${new_jobs[@]}"; do
    if [ "$has_threads" = 1 ]; then
      { read -r e; read -r f; } < <(compare t0 "$job" 0 --codec-threads 0)
    else
      { read -r e; read -r f; } < <(compare t0 "$job" 0)
    fi
    table_row "$job" "$e" "$f"
  done
  for job in "${new_jobs[@]}"; do echo "  $job: ${job_label[$job]} ($(basename "${job_source[$job]}"))"; done
  echo "(target: wall x <= 1.05)"
}
if [ "$formats_only" = 1 ]; then
  new_formats_table
  if [ -s "$work/failures" ]; then
    echo "bench: could not run: $(tr '\n' ' ' <"$work/failures")" >&2
    exit 1
  fi
  exit 0
fi

table_head
declare -A engine_result floor_result
for job in J1 J2 J3 J4 J5; do
  { read -r e; read -r f; } < <(compare "t$threads" "$job" "$threads")
  engine_result[$job]=$e
  floor_result[$job]=$f
  table_row "$job" "$e" "$f"
done
echo "(wall and cpu in seconds; MiB = peak RSS; wall x, cpu x, rss x = engine / floor; limit = floor cpu / $cores cores;"
echo " targets: J1 and J3 wall x <= 0.75 at one codec thread, J2, J4, J5 wall x <= 1.03; rss +MiB <= 25)"

echo
echo "J1 and J3 at codec threads 0 (the engine's choice; the floor one per core):"
table_head
for job in J1 J3; do
  if [ "$has_threads" = 1 ]; then
    { read -r e; read -r f; } < <(compare t0 "$job" 0 --codec-threads 0)
  else
    e=${engine_result[$job]} f=${floor_result[$job]}
  fi
  table_row "$job" "$e" "$f"
done
echo "(target: eng/lim <= 1.15)"

echo
echo "J2 with codec threads 0 (one per core):"
if [ "$has_threads" = 1 ]; then
  { read -r e0; read -r f0; } < <(compare t0 J2 0 --codec-threads 0)
else
  e0=${engine_result[J2]} f0=${floor_result[J2]}
fi
for side in engine floor; do
  if [ "$side" = engine ]; then r=$e0; else r=$f0; fi
  if [ "$r" = failed ]; then
    echo "  $side: failed"
  else
    read -r w c _ <<<"$r"
    echo "  $side: wall $w s, cpu $c s, cpu/wall $(ratio "$c" "$w") (target >= 1.7)"
  fi
done

echo
echo "Memory over length (J2, engine, codec threads $threads):"
es=$(run_engine J2 "$cache/hd-short.mp4")
el=${engine_result[J2]}
if [ "$es" = failed ] || [ "$el" = failed ]; then
  echo "  failed"
else
  rs=$(awk '{print $3}' <<<"$es")
  rl=$(awk '{print $3}' <<<"$el")
  echo "  ${short} s: $(mib "$rs") MiB, ${long} s: $(mib "$rl") MiB, growth $(awk -v a="$rl" -v b="$rs" 'BEGIN {printf "%+.1f", (a / b - 1) * 100}') % (target within 10 %)"
fi

echo
echo "Parallel throughput (8 clips of ${short} s, J1 settings, codec threads 1):"
if [ "$has_batch" = 1 ] && [ "$has_threads" = 1 ]; then
  declare -A batch_wall
  for jobs in 1 2; do
    # shellcheck disable=SC2086
    r=$(measure "batch-j$jobs" "$cli" convert "${clips[@]}" -d "$work/out" --ext mp4 -j "$jobs" --codec-threads 1 ${job_engine[J1]})
    if [ "$r" = failed ]; then
      echo "  -j $jobs: failed"
      continue
    fi
    read -r w c rss <<<"$r"
    batch_wall[$jobs]=$w
    echo "  -j $jobs: wall $w s, cpu $c s, peak $(mib "$rss") MiB, $(awk -v w="$w" 'BEGIN {printf "%.2f", 8 / w}') clips/s"
  done
  if [ -n "${batch_wall[1]:-}" ] && [ -n "${batch_wall[2]:-}" ]; then
    echo "  -j 2 / -j 1 throughput: $(ratio "${batch_wall[1]}" "${batch_wall[2]}") (each job's stages already share the cores)"
  fi
else
  echo "  not measured: CLI lacks -j/--codec-threads (-j, -d, --ext: $([ "$has_batch" = 1 ] && echo present || echo missing); --codec-threads: $([ "$has_threads" = 1 ] && echo present || echo missing))"
fi

echo
new_formats_table

for note in "${notes[@]}"; do echo "note: $note"; done
if [ -s "$work/failures" ]; then
  echo "bench: could not run: $(tr '\n' ' ' <"$work/failures")" >&2
  exit 1
fi
