#!/usr/bin/env bash
# Makes the bash completion of quorbel-cli from the program itself:
#   make-completion.sh OUTPUT PROGRAM TEMPLATE [--also 'COMMAND WORDS']...
# The commands come from the "Commands:" list of PROGRAM --help; a command's options from the
# option lines ("  -x ARG  description") of PROGRAM COMMAND --help and of each --also help of
# that command (PROGRAM COMMAND WORDS --help); an option followed by an argument name takes a
# value. A usage choice of plain words ("[video|audio]") is offered in place of files; FILE or
# INPUT in the usage means files. The format lines come from PROGRAM formats.
set -euo pipefail
output=$1 program=$2 template=$3
shift 3
also=()
while [ $# -gt 0 ]; do
  case $1 in
    --also) also+=("$2"); shift ;;
    *) echo "make-completion: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done

mapfile -t commands < <("$program" --help | awk '/^Commands:$/ { on = 1; next } on && !/^ / { exit } on { print $1 }')
[ ${#commands[@]} -gt 0 ] || { echo "make-completion: $program --help lists no commands" >&2; exit 1; }

helps_of() {
  local command=$1 entry
  "$program" "$command" --help
  for entry in "${also[@]}"; do
    # shellcheck disable=SC2086
    [ "${entry%% *}" = "$command" ] && "$program" $entry --help
  done
  return 0
}

# Options come from the option lines, which sit at an indent of two (the term ends at the first
# run of two blanks), and from the usage lines ("[--ext EXT]"). An option followed by a word that
# is no option is one that takes a value.
options_awk='
  /^Usage: / { usage = 1 }
  usage && !/^(Usage: | )/ { usage = 0 }
  usage {
    line = $0; gsub(/[][]/, " ", line)
    n = split(line, words, " ")
    for (i = 1; i <= n; i++)
      if (words[i] ~ /^--?[a-zA-Z]/)
        print words[i], (i < n && words[i + 1] !~ /^-/ && words[i + 1] !~ /^[a-z(]/) ? "value" : "flag"
  }
  /^  -/ {
    term = substr($0, 3); gap = index(term, "  "); if (gap) term = substr(term, 1, gap - 1)
    n = split(term, words, " ")
    for (i = 1; i <= n; i++) {
      if (words[i] !~ /^-/) continue
      option = words[i]; sub(/,$/, "", option)
      print option, (i < n && words[i + 1] !~ /^-/ && option != "--") ? "value" : "flag"
    }
  }'

lists() {
  local command options valued words files
  printf 'declare -ga _quorbel_cli_commands=(%s)\n' "${commands[*]}"
  printf 'declare -gA _quorbel_cli_options=() _quorbel_cli_valued=() _quorbel_cli_words=() _quorbel_cli_files=()\n'
  for command in "${commands[@]}"; do
    options=$(helps_of "$command" | awk "$options_awk" | awk '{ print $1 } END { print "--help" }' | sort -u | tr '\n' ' ')
    valued=$(helps_of "$command" | awk "$options_awk" | awk '$2 == "value" { print $1 }' | sort -u | tr '\n' ' ')
    words=$(helps_of "$command" | awk '/^Usage: / || /^ {7}/' |
      grep -oE '\[[a-z]+(\|[a-z]+)+\]' | tr -d '[]' | tr '|' '\n' | sort -u | tr '\n' ' ' || true)
    files=$(helps_of "$command" | awk '/^Usage: /' | grep -qE '\b(FILE|INPUT)' && echo 1 || true)
    printf '_quorbel_cli_options[%s]=%q\n' "$command" "${options% }"
    printf '_quorbel_cli_valued[%s]=%q\n' "$command" "${valued% }"
    printf '_quorbel_cli_words[%s]=%q\n' "$command" "${words% }"
    printf '_quorbel_cli_files[%s]=%q\n' "$command" "$files"
  done
  printf 'declare -ga _quorbel_cli_formats=(\n'
  "$program" formats | grep -v '^[[:space:]]' | while IFS= read -r line; do printf '  %q\n' "$line"; done
  printf ')\n'
}

temporary="$output.tmp"
{
  lists_text=$(lists)
  while IFS= read -r line; do
    if [ "$line" = "@QUORBEL_CLI_LISTS@" ]; then printf '%s\n' "$lists_text"; else printf '%s\n' "$line"; fi
  done <"$template"
} >"$temporary"
mv "$temporary" "$output"
