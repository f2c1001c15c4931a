#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/deps.txt that are missing. A line "a|b" is
# satisfied by any one of them; when none is installed, the first is.
# Idempotent: does nothing (and needs no root) when everything is present.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

installed() { # PACKAGE
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

missing=()
while read -r line; do
  [[ -z "$line" || "$line" == \#* ]] && continue
  IFS='|' read -r -a choices <<<"$line"
  found=0
  for pkg in "${choices[@]}"; do
    if installed "$pkg"; then found=1; break; fi
  done
  [ "$found" = 1 ] || missing+=("${choices[0]}")
done < "$here/deps.txt"

if [ ${#missing[@]} -eq 0 ]; then
  echo "deps: all packages of scripts/deps.txt are installed"
  exit 0
fi

echo "deps: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "deps: need root or sudo to install packages" >&2; exit 1; }
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
