#!/usr/bin/env bash
# Makes the PNG screenshots of the converter window shown in the README, under Xvfb, into
# docs/screenshots/: the empty window, the window with files listed, a file in the preview pane
# with its position bar, the large preview, during a conversion, the "Additional Options" dialog,
# the About box, a batch with a failed row (its end message and the row's details), and the window
# in German. Builds what it needs in build/release.
#   scripts/screenshots.sh [SAMPLE_DIR]   (default ../shared/samples beside the source tree)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build/release"
samples=${1:-"$top/../shared/samples"}

"$top/scripts/install-deps.sh" >&2
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release >&2
fi
cmake --build "$build" -j"$(nproc)" --target quorbel quorbel-screenshots >&2

mkdir -p "$top/docs/screenshots"
# A screen larger than the window, a common DPI, and the desktop's default UI font.
"$top/scripts/with-xvfb.sh" -screen 0 1280x900x24 -dpi 96 -- \
  "$build/tests/window/quorbel-screenshots" "$top/docs/screenshots" "$samples"
