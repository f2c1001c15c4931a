# Turns one --help text into man(7) source. The help texts of the programs share a layout:
#   "Usage: ..." lines first (continued by indented lines),
#   paragraphs at column 0,
#   short headings at column 0 ending in ":" over indented blocks,
#   indented blocks: a list of "term  description" lines whose descriptions continue on lines
#   indented to the description's column, or else text shown as it is (examples).
# Variable `mode`: "top" for the program's own help (usage becomes SYNOPSIS, headings
# subsections of DESCRIPTION), "command" for a command's help inside its subsection.

function escape(text,    out, i, c) {
  out = ""
  for (i = 1; i <= length(text); i++) {
    c = substr(text, i, 1)
    if (c == "\\") out = out "\\e"
    else if (c == "-") out = out "\\-"
    else out = out c
  }
  return out
}

# A text line of the page: roff would take a leading "." or "'" for a request.
function text_line(text,    out) {
  out = escape(text)
  if (out ~ /^[.']/) out = "\\&" out
  return out
}

function indent_of(text) {
  match(text, /^ */)
  return RLENGTH
}

# The column (1-based) where the description starts after a gap of two or more blanks, 0 when
# the line holds a term only.
function description_column(text, base,    rest, gap) {
  rest = substr(text, base + 1)
  gap = index(rest, "  ")
  if (gap == 0) return 0
  match(substr(rest, gap), /^ +/)
  return base + gap + RLENGTH
}

# Options and the first word in bold, their arguments in roman.
function term_text(term,    words, count, i, out) {
  count = split(term, words, " ")
  out = ""
  for (i = 1; i <= count; i++) {
    if (i > 1) out = out " "
    if (i == 1 || words[i] ~ /^-/) out = out "\\fB" escape(words[i]) "\\fR"
    else out = out escape(words[i])
  }
  return out
}

function is_heading(i) {
  return lines[i] ~ /:$/ && length(lines[i]) <= 40 && (i == 1 || lines[i - 1] == "") &&
         i < count && lines[i + 1] != "" && indent_of(lines[i + 1]) > 0
}

# Whether lines first..last read as a list of terms with descriptions.
function is_list(first, last,    base, i, column, described, current) {
  base = indent_of(lines[first])
  described = 0
  current = -1
  for (i = first; i <= last; i++) {
    if (indent_of(lines[i]) == base) {
      current = description_column(lines[i], base)
      if (current > 0) described = 1
    } else if (indent_of(lines[i]) < base) {
      return 0
    } else {
      column = indent_of(lines[i]) + 1
      if (current == 0) current = column
      if (column != current) return 0
      described = 1
    }
  }
  return described
}

function print_list(first, last,    base, i, column) {
  base = indent_of(lines[first])
  for (i = first; i <= last; i++) {
    if (indent_of(lines[i]) == base) {
      column = description_column(lines[i], base)
      print ".TP"
      if (column == 0) {
        print term_text(substr(lines[i], base + 1))
      } else {
        print term_text(substr(lines[i], base + 1, column - base - 1))
        print text_line(substr(lines[i], column))
      }
    } else {
      print text_line(substr(lines[i], indent_of(lines[i]) + 1))
    }
  }
}

function print_verbatim(first, last,    i) {
  print ".nf"
  for (i = first; i <= last; i++) print escape(lines[i])
  print ".fi"
}

{ lines[++count] = $0 }

END {
  i = 1
  if (lines[1] ~ /^Usage: /) {
    print (mode == "top") ? ".SH SYNOPSIS" : ".PP"
    print ".nf"
    print escape(substr(lines[1], 8))
    for (i = 2; i <= count && lines[i] != "" && indent_of(lines[i]) > 0; i++)
      print escape(substr(lines[i], (indent_of(lines[i]) < 7 ? indent_of(lines[i]) : 7) + 1))
    print ".fi"
    if (mode == "top") print ".SH DESCRIPTION"
  }
  paragraph = 1
  while (i <= count) {
    if (lines[i] == "") {
      paragraph = 1
      i++
    } else if (indent_of(lines[i]) == 0 && is_heading(i)) {
      if (mode == "top") print ".SS " text_line(substr(lines[i], 1, length(lines[i]) - 1))
      else print ".PP\n\\fB" escape(lines[i]) "\\fR"
      paragraph = 0
      i++
    } else if (indent_of(lines[i]) == 0) {
      if (paragraph) print ".PP"
      print text_line(lines[i])
      paragraph = 0
      i++
    } else {
      for (last = i; last < count && lines[last + 1] != "" && indent_of(lines[last + 1]) > 0; last++) {}
      if (is_list(i, last)) print_list(i, last)
      else print_verbatim(i, last)
      paragraph = 1
      i = last + 1
    }
  }
}
