#!/usr/bin/env bash
# The installation of a build, as a user's system would get it:
#   - `cmake --install` into a DESTDIR lays out exactly the files of installed-files.txt;
#   - the desktop entry and the AppStream metadata pass desktop-file-validate and appstreamcli,
#     and the metadata shows every picture of docs/screenshots/;
#   - each manual page renders with man -l without a warning and holds every word of the
#     program's --help texts, in order;
#   - the bash completion offers commands, options and the format lines, quoted back as typed;
#   - copied to a fresh prefix, the installation names no path of the build or source tree, and
#     with both trees hidden the installed quorbel-cli converts a fixture (also through the
#     installed worker program, --isolate), quorbel-play plays the output, and quorbel-regsvr and
#     reg.sh register (and remove) the installed WMV Parser, and quorbel --help speaks German
#     with LANG=de_DE.UTF-8 (the installed translations).
#   install_test.sh BUILD_DIR SOURCE_DIR FIXTURE
set -euo pipefail
build=$(cd "$1" && pwd -P) source=$(cd "$2" && pwd -P) fixture=$3
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=stage.sh
. "$here/stage.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "install test: $*" >&2; exit 1; }
id=org.example.quorbel.Quorbel

stage_installation "$build" "$work"
diff -u <(expected_files "$here/installed-files.txt") <(installed_files "$work/stage/usr") ||
  fail "the installed files differ from installed-files.txt (- expected, + installed)"

# The desktop's checkers.
desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "desktop-file-validate"
# No network: the checker would try to fetch the screenshots and the home page.
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
appstreamcli validate-tree --no-net "$work/stage" || fail "appstreamcli validate-tree (desktop entry, icon)"
diff -u <(ls "$source/docs/screenshots" | LC_ALL=C sort) \
  <(grep -o '<image>[^<]*</image>' "$prefix/share/metainfo/$id.metainfo.xml" | sed 's|</image>||; s|.*/||' | LC_ALL=C sort) ||
  fail "the metadata's screenshots are not those of docs/screenshots (- pictures, + metadata)"

# Manual pages: no warnings, and nothing of the help left out.
words() { tr -s ' \t' '\n\n' | sed -e 's/:$//' -e '/^$/d' -e '/^Usage$/d'; }
render() { LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$@"; }
check_page() {
  local page=$prefix/share/man/man1/$1.1.gz
  shift
  render -Tutf8 -Z "$page" >/dev/null 2>"$work/warnings"
  [ ! -s "$work/warnings" ] || { cat "$work/warnings" >&2; fail "man -l warns about $page"; }
  "$@" | words >"$work/help-words"
  render "$page" 2>/dev/null | col -b | words >"$work/page-words"
  awk 'NR == FNR { help[++n] = $0; next }
       i < n && $0 == help[i + 1] { i++ }
       END { if (i < n) { print "missing from the page: \"" help[i + 1] "\" (word " i + 1 " of the help)"; exit 1 } }' \
    "$work/help-words" "$work/page-words" >&2 || fail "$page leaves out a part of the help"
}
cli_helps() {
  local command
  "$prefix/bin/quorbel-cli" --help
  for command in $("$prefix/bin/quorbel-cli" --help | awk '/^Commands:$/ { on = 1; next } on && !/^ / { exit } on { print $1 }'); do
    "$prefix/bin/quorbel-cli" "$command" --help
  done
  "$prefix/bin/quorbel-cli" convert --format --help
  "$prefix/bin/quorbel-cli" formats
}
check_page quorbel "$prefix/bin/quorbel" --help
check_page quorbel-regsvr "$prefix/bin/quorbel-regsvr" --help
check_page quorbel-play "$prefix/bin/quorbel-play" --help
check_page quorbel-cli cli_helps

# Completion, as bash calls it: the word being completed without its opening quote, the word
# before it, and the words of the line. Prints the offers, one per line.
complete_line() {
  bash -c '. "$1" || exit 1
           shift
           COMP_WORDS=("$@") COMP_CWORD=$(($# - 1))
           _quorbel_cli quorbel-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
           if [ ${#COMPREPLY[@]} -gt 0 ]; then printf "%s\n" "${COMPREPLY[@]}"; fi' \
    complete "$prefix/share/bash-completion/completions/quorbel-cli" quorbel-cli "$@"
}
expect_offers() {
  local expected=$1
  shift
  [ "$(complete_line "$@" | LC_ALL=C sort | tr '\n' '|')" = "$expected" ] ||
    fail "completing '$*' offers '$(complete_line "$@" | tr '\n' '|')', not '$expected'"
}
expect_offers 'convert|' conv
expect_offers 'list-encoders|list-formats|' help list
expect_offers 'audio|subtitle|video|' list-encoders ''
expect_offers '--help|--json|' list-formats --
expect_offers '--dry-run|' convert a.avi --dr
expect_offers '--format|' convert --form
expect_offers 'MP4 - MPEG4 Video (*.mp4)|' convert --format 'MP4\ -\ M'
expect_offers 'iPod Touch (*.mp4)|iPod Touch Extra (640 x 480) (*.mp4)|iPod Touch Wide Screen (*.mp4)|' \
  convert --format 'iPod T'
diff <("$prefix/bin/quorbel-cli" formats | grep -v '^[[:space:]]') <(complete_line convert --format '') >&2 ||
  fail "completing --format does not offer exactly the format lines"

# A fresh prefix names nothing of the build or the sources, and needs nothing from them.
if grep -rlF -e "$build" -e "$source" "$prefix" >&2; then fail "installed files name the build or source tree"; fi
for elf in "$prefix"/bin/* "$prefix"/lib/quorbel/*.so "$prefix"/lib/quorbel/quorbel-worker; do
  ldd "$elf" >"$work/ldd" 2>&1 || true
  if grep -F -e "not found" -e "$build" -e "$source" "$work/ldd" >&2; then fail "$elf: a library is missing or in the build tree"; fi
done

cp "$fixture" "$work/clip.${fixture##*.}"
cat >"$work/installed.sh" <<'INNER'
#!/usr/bin/env bash
# Runs with the build and source trees hidden: $1 the prefix, $2 the work folder, $3 the clip.
set -euo pipefail
prefix=$1 work=$2 clip=$3
fail() { echo "install test: $*" >&2; exit 1; }
export QUORBEL_REGISTRY="$work/registry"

"$prefix/bin/quorbel" --version | grep -q '^quorbel ' || fail "quorbel --version"
# The installed translations, found from the installed program.
env -u LC_ALL -u LANGUAGE LANG=de_DE.UTF-8 "$prefix/bin/quorbel" --help | grep -qx 'Aufruf: quorbel \[DATEI...\]' ||
  fail "quorbel --help is not in German with LANG=de_DE.UTF-8"
mkdir "$work/out"
"$prefix/bin/quorbel-cli" convert --format "MP4 - MPEG4 Video (*.mp4)" -d "$work/out" "$clip" ||
  fail "the installed quorbel-cli did not convert $clip"
"$prefix/bin/quorbel-cli" convert --isolate "$clip" -o "$work/isolated.mkv" -O vcodec=copy -O acodec=copy ||
  fail "the installed quorbel-cli did not convert $clip in the installed worker"
"$prefix/bin/quorbel-cli" probe "$work"/out/*.mp4 >"$work/probe.json" || { cat "$work/probe.json" >&2; fail "probe"; }
grep -qE '"video_streams": ?1' "$work/probe.json" || { cat "$work/probe.json" >&2; fail "no video in the output"; }
"$prefix/bin/quorbel-play" --json --seconds 0.5 "$work"/out/*.mp4 >"$work/play.json" ||
  { cat "$work/play.json" >&2; fail "the installed quorbel-play did not play the output"; }
grep -qE '"type": "video", "rendered": [1-9]' "$work/play.json" || { cat "$work/play.json" >&2; fail "quorbel-play presented no frame"; }

registered() { grep -qF "$prefix/lib/quorbel/libtorvane.so" "$QUORBEL_REGISTRY" && grep -qF "WMV Parser" "$QUORBEL_REGISTRY"; }
"$prefix/bin/quorbel-regsvr" "$prefix/lib/quorbel/libtorvane.so" || fail "quorbel-regsvr failed"
registered || { cat "$QUORBEL_REGISTRY" >&2; fail "the registry does not hold the installed WMV Parser"; }
"$prefix/lib/quorbel/reg.sh" -u || fail "reg.sh -u failed"
if grep -qF "WMV Parser" "$QUORBEL_REGISTRY"; then fail "reg.sh -u left the WMV Parser registered"; fi
"$prefix/lib/quorbel/reg.sh" >/dev/null || fail "reg.sh failed"
registered || { cat "$QUORBEL_REGISTRY" >&2; fail "reg.sh did not register the installed WMV Parser"; }
INNER
chmod +x "$work/installed.sh"
hidden "$build" "$source" "$work/installed.sh" "$prefix" "$work" "$work/clip.${fixture##*.}"
echo "install test: $(installed_files "$work/stage/usr" | wc -l) files installed and checked"
