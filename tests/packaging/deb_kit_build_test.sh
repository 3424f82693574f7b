#!/bin/bash
# The unpacked package's kiln builds a program of the kit it carries, with the
# system's make and compiler, as an ordinary user, and leaves the tree as it
# was.
#   deb_kit_build_test.sh DEB_DIR VERSION
set -u
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
dir=$1 version=$2
export LC_ALL=C

deb=$dir/kiln_${version}_$(dpkg --print-architecture).deb
tmp=$(mktemp -d -p /tmp)
trap 'rm -rf "$tmp"' EXIT
chmod 755 "$tmp"
dpkg -x "$deb" "$tmp/root" || { fail "dpkg -x $deb failed"; finish; }
check_installed_kit_builds "$tmp/root" "$tmp"
finish
