#!/bin/bash
# Drives the bash completion the way bash does: COMP_WORDS and COMP_CWORD
# set, the function called, COMPREPLY read back.
#   completion_test.sh COMPLETION KILN
set -u
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
completion=$1 kiln=$2
[[ $kiln == /* ]] || kiln=$PWD/$kiln
export LC_ALL=C

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# `kiln` on PATH is the binary under test; a command to complete after --gmake.
mkdir -p "$tmp/bin" "$tmp/files/dir one" "$tmp/files/dir2"
ln -s "$kiln" "$tmp/bin/kiln"
printf '#!/bin/sh\n' >"$tmp/bin/kilntestmake"
chmod +x "$tmp/bin/kilntestmake"
: >"$tmp/files/file1"
: >"$tmp/files/dir2/inner"
export PATH="$tmp/bin:/usr/bin:/bin"
f=$tmp/files

# shellcheck source=../../completions/kiln.bash
. "$completion"
[[ $(complete -p kiln 2>/dev/null) == "complete -F _kiln kiln" ]] || fail "sourcing does not register _kiln for kiln"

# complete WORD...: the sorted COMPREPLY for the last word, joined by "|".
complete_words() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _kiln 2>"$tmp/stderr"
  [[ -s $tmp/stderr ]] && fail "completing '$*' wrote to standard error: $(<"$tmp/stderr")"
  ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd '|'
}

# check LABEL EXPECTED WORD...: EXPECTED is the sorted replies joined by "|".
check() {
  local label=$1 expected=$2 got
  shift 2
  got=$(complete_words "$@")
  [[ $got == "$expected" ]] || fail "$label: completing '$*' gave '$got', expected '$expected'"
}

joined() { tr ' ' '\n' | sed '/^$/d' | sort | paste -sd '|'; }
all_targets=$("$kiln" --list-targets | joined)
all_options=$(usage_options "$kiln" | joined)
[[ -n $all_targets && -n $all_options ]] || fail "cannot read the targets or the options from $kiln"

# Options: the completion offers exactly the options that the usage text shows.
check "every option after -" "$all_options" kiln -
check "every option for an empty word" "$all_options" kiln ''
check "one long option" "--target" kiln --ta
check "options sharing a prefix" "--check-target|--config-a|--config-b|--config-c|--config-path" kiln --c
check "options after a finished option" "--output-dir|--output-name" kiln --target cat --o
check "a short option" "-q" kiln -q
check "nothing for an unknown prefix" "" kiln --nosuch

# Targets, from `kiln --list-targets`.
check "targets starting with c" "cat|cksum|cmp|comm|cut" kiln --target c
check "every target for an empty word" "$all_targets" kiln --target ''
check "targets after --check-target" "base64|basename" kiln --check-target ba
check "targets after an abbreviated --target" "cat|cksum|cmp|comm|cut" kiln --tar c
check "targets after --target= split at '='" "cat|cksum|cmp|comm|cut" kiln --target = c
check "targets right after '='" "$all_targets" kiln --check-target =
check "targets in one --target=c word" \
  "--target=cat|--target=cksum|--target=cmp|--target=comm|--target=cut" kiln --target=c
check "no target matches" "" kiln --target zz

# Files, directories, commands.
check "files and directories after --input" "$f/dir one|$f/dir2|$f/file1" kiln --input "$f/"
check "files after --log=" "$f/file1" kiln --log = "$f/fi"
check "files after --config-path" "$f/file1" kiln --config-path "$f/file"
check "only directories after --output-dir" "$f/dir one|$f/dir2" kiln --output-dir "$f/"
check "only directories after --work-root" "$f/dir2" kiln --work-root "$f/dir2"
check "directories in one --output-dir= word" "--output-dir=$f/dir one|--output-dir=$f/dir2" \
  kiln "--output-dir=$f/d"
check "commands after --gmake" "kilntestmake" kiln --gmake kilntestm

# Free values and the end of the options.
check "nothing for --jobs" "" kiln --jobs ''
check "nothing for --output-name" "" kiln --output-name ca
check "nothing after an ambiguous option" "" kiln --config "$f/fi"
check "no options after --" "" kiln -- --ta
check "a -- that is a value does not end the options" "--target" kiln --target -- --ta

# The targets come from the kiln being completed, also when it is not on PATH,
# and a kiln that cannot run gives no targets and no error.
PATH=/usr/bin:/bin check "targets from a kiln named by its path" "tac|tail" "$kiln" --target ta
PATH=/usr/bin:/bin check "no targets from a missing kiln" "" "$tmp/missing/kiln" --target c
(
  failures=0
  export HOME=$tmp/bin
  # shellcheck disable=SC2088 # the word as typed, before any expansion
  PATH=/usr/bin:/bin check "targets from a kiln under ~/" "tac|tail" "~/kiln" --target ta
  [[ ${failures:-0} == 0 ]]
) || fail "completion through ~/ failed"

finish
