#!/usr/bin/env bash
# Checks the manual page against the program: every option --help lists is
# described, no option is described that the program does not take, and the
# page's header carries the version --version prints.
#   tools/manual-test.sh PROGRAM MANUAL VERSION
set -euo pipefail
program="$1" manual="$2" version="$3"
fail() { echo "manual-test: $*" >&2; exit 1; }

[ "$("$program" --version)" = "tightspot $version" ] || fail "--version does not print $version"
grep -q "^\.TH TIGHTSPOT 6 [0-9-]* \"Tight Spot $version\"" "$manual" || fail "the header does not carry version $version"

# Options as --help lists them, and as the page's OPTIONS section names them
# (roff writes each - as \-).
help_options="$("$program" --help | grep -E '^ +-' | awk '{print $1}' | tr ',' '\n' | grep -E '^--[a-z]' | sort -u)"
[ -n "$help_options" ] || fail "--help lists no option"
page_options="$(sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$manual" | grep -E '^\.B' | grep -oE '\\-\\-[a-z][a-z\\-]*' |
  sed 's/\\//g' | sort -u)"
missing="$(comm -23 <(echo "$help_options") <(echo "$page_options"))"
extra="$(comm -13 <(echo "$help_options") <(echo "$page_options"))"
[ -z "$missing" ] || fail "the manual page does not describe: $(echo $missing)"
[ -z "$extra" ] || fail "the manual page describes options the program does not take: $(echo $extra)"
echo "manual-test: the manual page describes the $(echo "$help_options" | wc -l) options of --help, version $version"
