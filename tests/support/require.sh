#!/bin/bash
# Runs a test's command once the programs it needs are there. A missing one
# fails the test with a line that names the package to install, rather than
# a "Not Run" or an error from deep inside the test.
#   require.sh PROGRAM=PACKAGE... -- COMMAND...
programs=() packages=()
while (($# > 0)) && [[ $1 != -- ]]; do
  if ! command -v "${1%%=*}" >/dev/null; then
    programs+=("${1%%=*}")
    packages+=("${1#*=}")
  fi
  shift
done
shift
if ((${#programs[@]} > 0)); then
  printf 'FAIL: %s not found; install it with: apt-get install %s (tests/run installs what the tests need)\n' \
    "${programs[*]}" "${packages[*]}" >&2
  exit 1
fi
exec "$@"
