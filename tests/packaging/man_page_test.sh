#!/bin/bash
# The man page renders without a warning and documents exactly the options
# that `kiln -h` shows, and the catalogue that `kiln --list-targets` prints.
#   man_page_test.sh PAGE KILN VERSION
set -u
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
page=$1 kiln=$2 version=$3
export LC_ALL=C.UTF-8

[[ -f $page ]] || { fail "no man page at $page"; finish; }

# 1. groff's own checks: every warning category, the width man uses on an
#    80-column terminal, and the device man uses.
warnings=$(groff -man -ww -z -Tutf8 -rLL=78n "$page" 2>&1)
[[ -z $warnings ]] || fail "groff warns about $page:"$'\n'"$warnings"

if grep -n '@[A-Z_]*@' "$page"; then fail "unreplaced placeholders in $page"; fi

# A "-" that starts a word is an option or a path: it must be written "\-",
# or most devices print a typographic hyphen that cannot be copied into a
# shell (Debian's local macros hide this, other systems do not).
if grep -nE '(^|[^\\a-zA-Z0-9])-' "$page" | grep -v '^[0-9]*:\.\\"'; then
  fail "the lines above write an option or a dash with a plain hyphen; write \\-"
fi

# The plain text a reader sees: no bold, underline or colour codes.
text=$(groff -man -Tutf8 -rLL=78n -P-cbou "$page" 2>/dev/null)

# The lines of the rendered section NAME, up to the next section heading.
section() {
  awk -v name="$1" '/^[A-Z]/ { inside = ($0 == name); next } inside' <<<"$text"
}

# 2. Options: every one the usage text shows is an entry of OPTIONS, and
#    every entry of OPTIONS is one the usage text shows.
mapfile -t shown < <(usage_options "$kiln")
((${#shown[@]} > 0)) || fail "no options found in the output of $kiln -h"
options_section=$(section OPTIONS)
# The entries are the tags of the .TP paragraphs under .SH OPTIONS.
mapfile -t documented < <(awk '/^\.SH/ { inside = ($0 == ".SH OPTIONS"); next }
  inside && tag { gsub(/\\-/, "-", $2); print $2 } { tag = inside && $0 == ".TP" }' "$page")
for option in "${shown[@]}"; do
  printf '%s\n' "${documented[@]}" | grep -qxF -- "$option" ||
    fail "$option is in the usage text but not an entry of the man page's OPTIONS"
  grep -qE -- "^       $option( |\$)" <<<"$options_section" ||
    fail "$option does not appear as typed at the start of its entry in the rendered page"
done
for option in "${documented[@]}"; do
  printf '%s\n' "${shown[@]}" | grep -qxF -- "$option" ||
    fail "the man page documents $option, which the usage text does not show"
done

# 3. Every environment variable that the usage text names is documented.
environment_section=$(section ENVIRONMENT)
for variable in $("$kiln" -h | grep -o '\$[A-Z_][A-Z_0-9]*' | tr -d '$' | sort -u); do
  grep -qE "^       $variable( |\$)" <<<"$environment_section" ||
    fail "\$$variable is in the usage text but not an entry of ENVIRONMENT"
done

# 4. The catalogue as the page lists it, in order.
listed=$("$kiln" --list-targets | xargs)
in_page=$(section DESCRIPTION | awk '/one for each target:/ { grab = 1; next }
  grab && NF { print; seen = 1; next } grab && seen { exit }' | xargs)
[[ $in_page == "$listed" ]] || fail "the page lists the targets as '$in_page', kiln as '$listed'"

# 5. The version: in the footer and in the description of --version.
tail -n 1 <<<"$text" | grep -qF "kiln $version" || fail "the footer does not show kiln $version"
grep -qF "(kiln $version)" <<<"$options_section" || fail "--version is not documented as printing kiln $version"
[[ $("$kiln" --version) == "kiln $version" ]] || fail "kiln --version does not print kiln $version"

finish
