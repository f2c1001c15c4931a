#!/usr/bin/env bash
# Makes a program's manual page from its --help, so that the page and the help are one text:
#   help-to-man.sh OUTPUT PROGRAM SUMMARY VERSION [--commands] [--also 'WORDS']...
#                  [--list 'TITLE=WORDS']... [--see-also 'PAGE(1), ...']
# OUTPUT (NAME.1 or NAME.1.gz) takes the page named after PROGRAM's file name:
#   NAME         the name and SUMMARY
#   SYNOPSIS     the help's "Usage:" lines; DESCRIPTION the rest of it
#   COMMANDS     --commands: a subsection for each command the help's "Commands:" list names,
#                from PROGRAM COMMAND --help; --also adds PROGRAM WORDS --help after them
#   TITLE        --list: the output lines of PROGRAM WORDS, shown as they are
#   SEE ALSO     the pages given
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
output=$1 program=$2 summary=$3 version=$4
shift 4
commands=0 also=() lists=() see_also=""
while [ $# -gt 0 ]; do
  case $1 in
    --commands) commands=1 ;;
    --also) also+=("$2"); shift ;;
    --list) lists+=("$2"); shift ;;
    --see-also) see_also=$2; shift ;;
    *) echo "help-to-man: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done

name=$(basename "$program")
to_man() { awk -v mode="$1" -f "$here/help-to-man.awk"; }
roff_text() { sed -e 's/\\/\\e/g' -e 's/-/\\-/g'; }

page() {
  local upper title words
  upper=$(printf '%s' "$name" | tr '[:lower:]' '[:upper:]' | roff_text)
  printf '.TH "%s" "1" "" "Quorbel %s" "User Commands"\n' "$upper" "$version"
  # Option and file names are not to be hyphenated or stretched.
  printf '.nh\n.ad l\n'
  printf '.SH NAME\n%s \\- %s\n' "$(printf '%s' "$name" | roff_text)" "$(printf '%s' "$summary" | roff_text)"
  "$program" --help | to_man top
  if [ "$commands" = 1 ] || [ ${#also[@]} -gt 0 ]; then
    printf '.SH COMMANDS\n'
    local listed=()
    if [ "$commands" = 1 ]; then
      # The first word of each line of the "Commands:" block.
      mapfile -t listed < <("$program" --help | awk '/^Commands:$/ { on = 1; next } on && !/^ / { exit } on { print $1 }')
      [ ${#listed[@]} -gt 0 ] || { echo "help-to-man: $name --help lists no commands" >&2; exit 1; }
    fi
    for words in "${listed[@]}" "${also[@]}"; do
      printf '.SS "%s"\n' "$(printf '%s' "$words" | roff_text)"
      # shellcheck disable=SC2086
      "$program" $words --help | to_man command
    done
  fi
  for entry in "${lists[@]}"; do
    title=${entry%%=*} words=${entry#*=}
    printf '.SH %s\n.nf\n' "$title"
    # shellcheck disable=SC2086
    "$program" $words | roff_text | sed -e 's/^\([.'"'"']\)/\\\&\1/'
    printf '.fi\n'
  done
  if [ -n "$see_also" ]; then
    printf '.SH "SEE ALSO"\n%s\n' "$(printf '%s' "$see_also" | roff_text)"
  fi
}

temporary="$output.tmp"
page >"$temporary"
case $output in
  *.gz) gzip -9n <"$temporary" >"$output" && rm -f "$temporary" ;;
  *) mv "$temporary" "$output" ;;
esac
