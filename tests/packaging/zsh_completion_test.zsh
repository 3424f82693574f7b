#!/bin/zsh -f
# Drives the zsh completion in a real interactive zsh on a pseudo-terminal:
# compinit loads completions/_kiln, a line is typed and completed with TAB,
# and every match that the completion offers is recorded by a wrapper
# around compadd. The same cases as the bash completion's test, and the
# descriptions that zsh lists beside the options.
#   zsh_completion_test.zsh COMPLETION_DIR KILN
emulate -L zsh
setopt err_return no_unset pipe_fail
completion_dir=$1 kiln=$2
[[ $kiln == /* ]] || kiln=$PWD/$kiln
export LC_ALL=C
zmodload zsh/zpty

tmp=$(mktemp -d)
trap 'zpty -d kilnz 2>/dev/null; rm -rf $tmp' EXIT
mkdir -p $tmp/bin "$tmp/files/dir one" $tmp/files/dir2 $tmp/home
ln -s $kiln $tmp/bin/kiln
print '#!/bin/sh' >$tmp/bin/kilntestmake
chmod +x $tmp/bin/kilntestmake
: >$tmp/files/file1
: >$tmp/files/dir2/inner
f=$tmp/files
capture=$tmp/matches
integer failures=0 serial=0

fail() { print -r -- "FAIL: $*" >&2; (( failures++ )) || true }

# The shell under test: no user files, completion from the directory given,
# no listing or beeping on TAB, and compadd wrapped to record what it adds
# (calls that only ask compadd to compute something are passed through).
zpty kilnz env -i HOME=$tmp/home TERM=dumb COLUMNS=200 PATH=$tmp/bin:/usr/bin:/bin zsh -f -i
zpty -w kilnz "PS1='' PS2='' RPS1=''; unsetopt zle_bracketed_paste auto_list list_ambiguous menu_complete; setopt no_beep"
zpty -w kilnz "fpath=(${(q)completion_dir} \$fpath); autoload -U compinit; compinit -u -D"
zpty -w kilnz "compadd() { if (( \${@[(I)-[OAD]*]} )); then builtin compadd \"\$@\"; return; fi; local -a m; builtin compadd -O m \"\$@\"; print -rl -- \${(Q)m} >>| ${(q)capture}; builtin compadd \"\$@\" }"

# Everything above has run once the shell answers.
zpty -w kilnz 'print -r -- ${(U):-ready}'
zpty -r kilnz setup_output '*READY*'

# complete LINE: the sorted matches offered for the end of LINE, joined by "|".
complete_line() {
  (( ++serial ))
  : >| $capture
  zpty -w -n kilnz "$1"$'\t'$'\C-u'
  zpty -w kilnz "print -r -- \${(U):-done}$serial"
  local out
  zpty -r kilnz out "*DONE$serial*"
  sort -u $capture | paste -sd '|'
}

# described LINE: what zsh lists for the end of LINE (list-choices, Ctrl-D),
# one "MATCH -- DESCRIPTION" a line, sorted.
described() {
  (( ++serial ))
  zpty -w -n kilnz "$1"$'\C-d'$'\C-u'
  zpty -w kilnz "print -r -- \${(U):-done}$serial"
  local out
  zpty -r kilnz out "*DONE$serial*"
  print -r -- ${out//$'\r'} | sed -n 's/^\(-[^ ]*\)  *-- \(.*[^ ]\) *$/\1 -- \2/p' | sort
}

# check LABEL EXPECTED LINE
check() {
  local got
  got=$(complete_line $3)
  [[ $got == $2 ]] || fail "$1: completing '$3' gave '$got', expected '$2'"
}

joined() { tr ' ' '\n' | sed '/^$/d' | sort | paste -sd '|' }
all_targets=$($kiln --list-targets | joined)
# The options that kiln -h shows, read by the packaging tests' shell library.
all_options=$(bash -c '. "$1" && usage_options "$2"' lib ${0:A:h}/lib.sh $kiln | joined) ||
  { fail "no options from $kiln -h"; exit 1 }

check "every option after -" $all_options "kiln -"
check "one long option" "--target" "kiln --ta"
check "options sharing a prefix" "--check-target|--config-a|--config-b|--config-c|--config-path" "kiln --c"
check "options after a finished option" "--output-dir|--output-name" "kiln --target cat --o"
check "nothing for an unknown prefix" "" "kiln --nosuch"

check "targets starting with c" "cat|cksum|cmp|comm|cut" "kiln --target c"
check "every target for an empty word" $all_targets "kiln --target "
check "targets after --check-target" "base64|basename" "kiln --check-target ba"
check "targets after an abbreviated --target" "cat|cksum|cmp|comm|cut" "kiln --tar c"
check "targets in one --target=c word" "cat|cksum|cmp|comm|cut" "kiln --target=c"
check "no target matches" "" "kiln --target zz"

check "files and directories after --input" "dir one|dir2|file1" "kiln --input $f/"
check "files after --log=" "file1" "kiln --log=$f/fi"
check "files after --config-path" "file1" "kiln --config-path $f/file"
check "only directories after --output-dir" "dir one|dir2" "kiln --output-dir $f/"
check "directories in one --output-dir= word" "dir one|dir2" "kiln --output-dir=$f/d"
check "commands after --gmake" "kilntestmake" "kiln --gmake kilntestm"

check "nothing for --jobs" "" "kiln --jobs "
check "nothing for --output-name" "" "kiln --output-name ca"
check "nothing after an ambiguous option" "" "kiln --config $f/fi"
check "no options after --" "" "kiln -- --ta"
check "a -- that is a value does not end the options" "--target" "kiln --target -- --ta"

# Every option that kiln -h shows is listed with a description, and no other.
listing=$(described "kiln -")
[[ $(print -r -- $listing | sed 's/ -- .*//' | paste -sd '|') == $all_options ]] ||
  fail "the options listed with a description are not those of kiln -h:"$'\n'"$listing"
[[ $listing == *"--all -- build every target, in catalogue order"* ]] ||
  fail "--all is not listed with its description:"$'\n'"$listing"

check "targets from a kiln named by its path" "tac|tail" "$kiln --target ta"
check "no targets from a missing kiln" "" "$tmp/missing/kiln --target c"

if (( failures )); then
  print -r -- "$failures failure(s)" >&2
  exit 1
fi
