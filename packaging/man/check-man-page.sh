#!/bin/sh
# Holds a man page to its program: every option that PROGRAM --help lists is
# in the page, and no line of the page, at any width a terminal may have, ends
# in a word broken with a hyphen (a program's name or a path split as
# "kvu-ploader" cannot be typed back from the page).
#
# Usage: packaging/man/check-man-page.sh PAGE.1 [ENV=VALUE... PROGRAM]
# Without PROGRAM only the hyphenation is checked. ENV=VALUE pairs are set for
# PROGRAM (QT_QPA_PLATFORM=offscreen for a window program).
set -eu
page=$1
shift
status=0

# English hyphenation patterns, as man loads them for an English locale.
for width in 40 50 60 66 72 80 100 120; do
  broken=$(printf '.hla en\n.hpf hyphen.us\n' | cat - "$page" | preconv -e UTF-8 |
    groff -man -Tutf8 -rLL="${width}n" 2>/dev/null | grep -E '‐$' || true)
  if [ -n "$broken" ]; then
    echo "$page: hyphenated at width $width:" >&2
    echo "$broken" >&2
    status=1
  fi
done

if [ $# -gt 0 ]; then
  help=$(env "$@" --help </dev/null 2>&1) || {
    echo "$*: --help failed" >&2
    exit 1
  }
  # The page writes a hyphen of an option as \-; an option is whole when no
  # letter, digit or hyphen follows it (--record is not --record-db).
  text=$(sed 's/\\-/-/g' "$page")
  for option in $(printf '%s\n' "$help" |
    grep -oE '(^|[][ ,|(])--?[A-Za-z][A-Za-z0-9-]*' | sed 's/^[][ ,|(]//' | sort -u); do
    if ! printf '%s\n' "$text" | grep -qE -- "(^|[^A-Za-z0-9-])$option([^A-Za-z0-9-]|\$)"; then
      echo "$page: lacks $option, which --help lists" >&2
      status=1
    fi
  done
fi
exit $status
