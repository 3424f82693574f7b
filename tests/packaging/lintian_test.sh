#!/bin/bash
# The package passes Debian's policy checker with no error and no warning.
#   lintian_test.sh DEB_DIR VERSION
set -u
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
dir=$1 version=$2

deb=$dir/kiln_${version}_$(dpkg --print-architecture).deb
[[ -f $deb ]] || { fail "no $deb"; finish; }
report=$(lintian --fail-on error,warning --tag-display-limit 0 "$deb" 2>&1)
status=$?
if ((status != 0)); then
  printf '%s\n' "$report" >&2
  fail "lintian reports errors or warnings on $deb"
fi
finish
