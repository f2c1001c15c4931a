#!/usr/bin/env bash
# Sets Quorbel up on Debian 12 and runs every test:
#   1. the formatting check (clang-format 14, .clang-format) and the engine's layering (no folder
#      include cycles, public headers without internal ones)
#   2. a Release build with -Werror and the whole ctest suite
#   3. an AddressSanitizer + UndefinedBehaviorSanitizer build (float-to-integer overflow
#      included) running the tests labelled "untrusted" (media files, option text)
#   4. a ThreadSanitizer build running the tests labelled "threads"
# Tests that read the real-world samples find them in $QUORBEL_SAMPLES (default ../shared/samples
# beside the source tree) and skip when they are not there; the last line counts those skips.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
jobs=$(nproc)
cd "$top"

step() { printf '\n== %s\n' "$*"; }

step "dependencies"
scripts/install-deps.sh

step "formatting"
scripts/check-format.sh

step "layers"
scripts/check-layers.sh

samples=${QUORBEL_SAMPLES:-$top/../shared/samples}
skip_counts=()

# Tests of the last ctest run in $1 that skipped for want of the samples (their message says so).
count_sample_skips() {
  local log=$1/Testing/Temporary/LastTest.log
  local count=0
  [ -f "$log" ] && count=$(grep -c "real-world samples missing" "$log" || true)
  skip_counts+=("$count")
}

build_and_test() {
  local dir=$1 label=$2
  shift 2
  cmake -S "$top" -B "$dir" -DQUORBEL_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  if [ -n "$label" ]; then
    ctest --test-dir "$dir" --output-on-failure -j"$jobs" -L "$label"
  else
    ctest --test-dir "$dir" --output-on-failure -j"$jobs"
  fi
  count_sample_skips "$dir"
}

step "release build, all tests"
build_and_test build/release "" -DCMAKE_BUILD_TYPE=Release

step "AddressSanitizer + UndefinedBehaviorSanitizer, tests labelled untrusted"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS="suppressions=$top/tests/lsan.supp" \
  UBSAN_OPTIONS=print_stacktrace=1 build_and_test build/asan untrusted -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-O1 \
  "-DQUORBEL_SANITIZE=address;undefined"

step "ThreadSanitizer, tests labelled threads"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$top/tests/tsan.supp" \
  build_and_test build/tsan threads -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-O1 \
  -DQUORBEL_SANITIZE=thread

step "all tests passed"
total=$((skip_counts[0] + skip_counts[1] + skip_counts[2]))
echo "$total tests skipped without the real-world samples in $samples" \
  "(release ${skip_counts[0]}, ASan+UBSan ${skip_counts[1]}, TSan ${skip_counts[2]}; set QUORBEL_SAMPLES)"
