# bash completion for kiln                                  -*- shell-script -*-
#
# Completes the options, the target names after --target and --check-target
# (asked from the kiln being completed, so it always matches that binary),
# files after --input, --log and --config-path, directories after
# --output-dir and --work-root, and commands after --gmake.

# Every option; the ones that take a value end in "=" here and nowhere else.
_kiln_options='-h -q -v --target= --input= --output-name= --all --config-c= --config-a= --config-b=
--output-dir= --config-path= --list-targets --log= --work-root= --keep-work-dir --gmake= --jobs= --version
--check-target= --dry-run --parallel='

# The long option that WORD names, also when abbreviated as kiln accepts it
# (a prefix that only one long option has, or an exact name). Prints the full
# name and its "=" when it takes a value; prints nothing for anything else.
_kiln_long_option() {
  local word=$1 option found='' count=0
  [[ $word == --?* ]] || return 0
  for option in $_kiln_options; do
    [[ $option == --* ]] || continue
    if [[ ${option%=} == "$word" ]]; then
      printf '%s' "$option"
      return 0
    fi
    if [[ $option == "$word"* ]]; then
      found=$option
      count=$((count + 1))
    fi
  done
  ((count == 1)) && printf '%s' "$found"
  return 0
}

# The command as typed, made runnable: a leading ~/ stands for $HOME.
_kiln_program() {
  local program=$1
  # shellcheck disable=SC2088 # the literal "~/" that bash leaves unexpanded
  if [[ $program == '~/'* ]]; then
    program=$HOME/${program#'~/'}
  fi
  printf '%s' "$program"
}

# Fills COMPREPLY with the completions of CUR as the value of OPTION.
_kiln_values() {
  local option=$1 cur=$2 program targets
  case $option in
    --target= | --check-target=)
      program=$(_kiln_program "${COMP_WORDS[0]}")
      targets=$("$program" --list-targets 2>/dev/null) || targets=''
      mapfile -t COMPREPLY < <(compgen -W "$targets" -- "$cur")
      ;;
    --input= | --log= | --config-path=)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      ;;
    --output-dir= | --work-root=)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -d -- "$cur")
      ;;
    --gmake=)
      mapfile -t COMPREPLY < <(compgen -c -- "$cur")
      ;;
    *)
      # --output-name, --config-a/b/c, --jobs, --parallel: free text.
      COMPREPLY=()
      ;;
  esac
}

_kiln() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev='' option i
  COMPREPLY=()
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}

  # After a bare "--" kiln reads no options, and it ignores other words; a
  # "--" that is the value of an option does not count.
  for ((i = 1; i < COMP_CWORD; i++)); do
    [[ ${COMP_WORDS[i]} == -- ]] && return 0
    option=$(_kiln_long_option "${COMP_WORDS[i]}")
    if [[ $option == *= ]]; then
      [[ ${COMP_WORDS[i + 1]-} == = ]] && ((i++))
      ((i++))
    fi
  done

  # "--opt=value": bash splits at "=" when it is a word break (the default),
  # so the words are "--opt" "=" "value"; otherwise it is one word.
  if [[ $cur == = ]] && ((COMP_CWORD >= 2)); then
    option=$(_kiln_long_option "$prev")
    [[ $option == *= ]] && _kiln_values "$option" ''
    return 0
  fi
  if [[ $prev == = ]] && ((COMP_CWORD >= 3)); then
    option=$(_kiln_long_option "${COMP_WORDS[COMP_CWORD - 2]}")
    [[ $option == *= ]] && _kiln_values "$option" "$cur"
    return 0
  fi
  if [[ $cur == --*=* ]]; then
    option=$(_kiln_long_option "${cur%%=*}")
    if [[ $option == *= ]]; then
      _kiln_values "$option" "${cur#*=}"
      COMPREPLY=("${COMPREPLY[@]/#/${option}}")
    fi
    return 0
  fi

  # The word after an option that takes a value is that value, unless the
  # previous word already carried it ("--opt=value").
  option=$(_kiln_long_option "$prev")
  if [[ $option == *= ]]; then
    _kiln_values "$option" "$cur"
    return 0
  fi

  mapfile -t COMPREPLY < <(compgen -W "${_kiln_options//=/}" -- "$cur")
}

complete -F _kiln kiln
