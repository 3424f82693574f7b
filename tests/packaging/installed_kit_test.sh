#!/bin/bash
# `cmake --install` into a scratch tree gives a kiln that builds a program of
# the kit installed beside it, as an ordinary user, also after the tree has
# been moved.
#   installed_kit_test.sh CMAKE BUILD_DIR
set -u
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
cmake=$1 build=$2
export LC_ALL=C

tmp=$(mktemp -d -p /tmp)
trap 'rm -rf "$tmp"' EXIT
chmod 755 "$tmp"
if ! "$cmake" --install "$build" --prefix "$tmp/installed/usr" >"$tmp/install.log" 2>&1; then
  cat "$tmp/install.log" >&2
  fail "cmake --install failed"
  finish
fi
# Moved after the install: the kit is found relative to the program.
mv "$tmp/installed" "$tmp/root"
check_installed_kit_builds "$tmp/root" "$tmp"
finish
