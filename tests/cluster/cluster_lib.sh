# Shared by the cluster tests (sourced): the recipes as docs/scale-out.md writes them, the daemons
# a test starts and stops, the clips the recipes convert and the checks of what they wrote.
# The sourcing script calls setup BIN_DIR SCALE_OUT_DOC FIXTURE_DIR first.
# shellcheck shell=bash

test_name=$(basename "$0" .sh)

fail() {
  echo "$test_name: $*" >&2
  exit 1
}

# CTest's SKIP_RETURN_CODE.
skip() {
  echo "$test_name: skipped: $*" >&2
  exit 77
}

require() { # PROGRAM...
  local program
  for program in "$@"; do
    command -v "$program" >/dev/null || skip "$program is not installed (scripts/install-deps.sh installs it)"
  done
}

# Daemons and jobs outlive a test that CTest kills for taking too long unless each is bounded.
time_limit_s=150

setup() { # BIN_DIR SCALE_OUT_DOC FIXTURE_DIR
  bin=$(cd "$1" && pwd -P)
  doc=$2
  fixtures=$3
  # The daemons live in sbin, which users' PATH may leave out.
  export PATH="$bin:$PATH:/usr/sbin:/sbin"
  # munged wants every folder above its socket open to all.
  work=$(mktemp -d)
  chmod 755 "$work"
  daemon_pids=()
  cleanup_steps=()
  trap cleanup EXIT
  # Stopped from outside (CTest, Ctrl-C): clean up all the same.
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM
}

# Runs the registered steps newest first, stops the daemons, removes the folder.
cleanup() {
  local status=$? i pid
  for ((i = ${#cleanup_steps[@]} - 1; i >= 0; i--)); do
    eval "${cleanup_steps[i]}" || true
  done
  for ((i = ${#daemon_pids[@]} - 1; i >= 0; i--)); do
    pid=${daemon_pids[i]}
    kill "$pid" 2>/dev/null || continue
    for _ in $(seq 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  rm -rf "$work"
  exit "$status"
}

# wait_until SECONDS WHAT COMMAND...: runs COMMAND every 0.1 s until it succeeds; fails naming WHAT
# after SECONDS.
wait_until() {
  local seconds=$1 what=$2
  shift 2
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "no $what after ${seconds} s"
    sleep 0.1
  done
}

# start_daemon NAME SECONDS READY_COMMAND... -- COMMAND...: starts COMMAND in the foreground of a
# background process (its output in $work/NAME.log) and waits until READY_COMMAND succeeds.
# Skips the test with the daemon's own words when it ends before that.
start_daemon() {
  local name=$1 seconds=$2
  shift 2
  local ready=()
  while [ "$1" != -- ]; do
    ready+=("$1")
    shift
  done
  shift
  timeout "$time_limit_s" "$@" >"$work/$name.log" 2>&1 &
  local pid=$!
  daemon_pids+=("$pid")
  local deadline=$((SECONDS + seconds))
  until "${ready[@]}" >/dev/null 2>&1; do
    kill -0 "$pid" 2>/dev/null || skip "$name cannot start here: $(tail -n 5 "$work/$name.log")"
    [ "$SECONDS" -lt "$deadline" ] || fail "$name not ready after ${seconds} s: $(tail -n 5 "$work/$name.log")"
    sleep 0.1
  done
}

# A TCP port of 127.0.0.1 that nothing listens on, other than those given.
free_port() { # [TAKEN...]
  local port taken
  for _ in $(seq 100); do
    port=$((20000 + RANDOM % 20000))
    for taken in "$@"; do [ "$port" != "$taken" ] || continue 2; done
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || {
      echo "$port"
      return
    }
  done
  fail "no free TCP port found"
}

# recipe SECTION N: the Nth fenced block of the section "## SECTION" of the document.
recipe() {
  local text
  text=$(awk -v section="## $1" -v wanted="$2" '
    /^## / { inside = ($0 == section); next }
    !inside { next }
    /^```/ { if (open) { open = 0; if (n == wanted) exit } else { open = 1; n++ } next }
    open && n == wanted { print }' "$doc")
  [ -n "$text" ] || fail "$doc has no block $2 under \"## $1\""
  printf '%s\n' "$text"
}

# Replaces the example path FROM with TO in standard input; fails when FROM is not there, so that
# a recipe whose paths changed cannot run unnoticed against something else.
with_path() { # FROM TO
  local text
  text=$(cat)
  [[ "$text" == *"$1"* ]] || fail "the recipe no longer names $1: $text"
  printf '%s\n' "${text//"$1"/$2}"
}

# make_clips DIR NAME...: a small AVI clip (MPEG-4 + MP3, 2 s) for each NAME, DIR/NAME.avi.
make_clips() {
  local dir=$1 name
  shift
  mkdir -p "$dir"
  for name in "$@"; do cp "$fixtures/avi_mpeg4_mp3.avi" "$dir/$name.avi"; done
}

# make_long_clip FILE COPIES: the 2 s 720x576 clip COPIES times over (stream copy, one file), whose
# conversion lasts long enough to be caught at it.
make_long_clip() {
  local parts=$work/long-clip-parts copy
  mkdir -p "$parts"
  cp "$fixtures/pal_720x576.avi" "$parts/part.avi"
  for ((copy = 0; copy < $2; copy++)); do echo "file 'part.avi'"; done >"$parts/list.txt"
  quorbel-cli convert "$parts/list.txt" -I f=concat -o "$1" -O vcodec=copy -O acodec=copy \
    --log-level error 2>"$parts/err" || fail "could not make $1: $(cat "$parts/err")"
  rm -rf "$parts"
}

duration_ms() { # FILE
  local us
  us=$(quorbel-cli probe "$1" 2>/dev/null | grep -o '"duration_us":[0-9]*' | head -n 1 | cut -d: -f2)
  [ -n "$us" ] || fail "$1 has no duration"
  echo $((us / 1000))
}

# check_whole OUTPUT MS: OUTPUT decodes to its end without an error, and what it decodes to lasts
# MS (within 200 ms).
check_whole() {
  local output=$1 expected_ms=$2 events decoded_ms
  events=$(quorbel-cli convert "$output" -o - -O f=null --json 2>/dev/null) || fail "$output does not decode"
  grep -q '"event":"summary","done":1,' <<<"$events" || fail "$output does not decode: $(tail -n 3 <<<"$events")"
  ! grep '"level":"error"' <<<"$events" || fail "decoding $output reports errors"
  decoded_ms=$(grep '"event":"progress"' <<<"$events" | tail -n 1 | grep -o '"time_ms":[0-9]*' | cut -d: -f2)
  ((${decoded_ms:-0} > expected_ms - 200 && ${decoded_ms:-0} < expected_ms + 200)) ||
    fail "$output decodes to ${decoded_ms:-nothing} ms of $expected_ms: cut short"
}

names_in() { # DIR: the names of its entries, hidden ones too, sorted
  find "$1" -mindepth 1 -maxdepth 1 -printf '%f\n' | LC_ALL=C sort
}

# check_outputs DIR EXT INPUT...: DIR holds exactly one whole output per INPUT, named after it, and
# nothing else (no .partial file, no second copy under another name).
check_outputs() {
  local dir=$1 ext=$2 input input_ms
  shift 2
  diff <(for input in "$@"; do echo "$(basename "${input%.*}").$ext"; done | LC_ALL=C sort) \
    <(names_in "$dir") >&2 ||
    fail "$dir does not hold one output per input and nothing else (- expected, + found)"
  for input in "$@"; do
    input_ms=$(duration_ms "$input")
    check_whole "$dir/$(basename "${input%.*}").$ext" "$input_ms"
  done
}
