#!/usr/bin/env bash
# Brings the window's .ts files (app/window/translations) in step with its sources: new texts
# are added as unfinished, texts the sources no longer have are dropped. Translate what it adds
# (Qt Linguist, linguist-qt6, or any editor) until tests/window/translations_test passes again.
# The build's `update_translations` target does the same through CMake.
#   scripts/update-translations.sh
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
lupdate=/usr/lib/qt6/bin/lupdate
[ -x "$lupdate" ] || lupdate=$(command -v lupdate6 || command -v lupdate)
# The same options as the check in tests/window/translations_test.cpp.
"$lupdate" -locations none -no-obsolete "$top/app/window" -ts "$top"/app/window/translations/quorbel_*.ts
