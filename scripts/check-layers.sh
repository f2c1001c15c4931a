#!/usr/bin/env bash
# Fails when the engine's folders include each other in a cycle, or when a public header
# (engine/include/quorbel) includes an internal one.
set -euo pipefail
cd "$(dirname "$0")/../engine"
folders=$(find . -mindepth 1 -maxdepth 1 -type d ! -name include -printf '%f\n')
pairs=$(for from in $folders; do
  grep -rhoE '^#include "[a-z_]+/' "$from" | sed -E 's/^#include "([a-z_]+)\//\1/' | sort -u |
    while read -r to; do
      if [ "$to" != "$from" ] && [ -d "$to" ] && [ "$to" != include ]; then echo "$from $to"; fi
    done
done)
if ! loop=$(echo "$pairs" | tsort 2>&1 >/dev/null); then
  echo "layers: the engine's folders include each other in a cycle:" >&2
  echo "$loop" >&2
  exit 1
fi
internal=$(grep -nE '^#include "' include/quorbel/*.h | grep -v '#include "quorbel/' || true)
if [ -n "$internal" ]; then
  echo "layers: public headers include internal headers:" >&2
  echo "$internal" >&2
  exit 1
fi
echo "layers: $(echo "$folders" | wc -l) engine folders without cycles; public headers self-contained"
