#!/bin/bash
# The installed kiln builds a program of the installed kit with the system's
# make and compiler, as an ordinary user for whom the installed tree is
# read-only, and leaves the installed kit untouched.
#   deb_kit_build_test.sh DEB_DIR VERSION SOURCE_DIR
set -u
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
dir=$1 version=$2 source=$3
export LC_ALL=C

deb=$dir/kiln_${version}_$(dpkg --print-architecture).deb
tmp=$(mktemp -d -p /tmp)
trap 'rm -rf "$tmp"' EXIT
chmod 755 "$tmp"
dpkg -x "$deb" "$tmp/root" || { fail "dpkg -x $deb failed"; finish; }
mkdir "$tmp/out" "$tmp/work"

# As root, build as uid 65534, who can write only the output and work dirs.
run=()
if ((EUID == 0)); then
  chown 65534:65534 "$tmp/out" "$tmp/work"
  run=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi

kit=$tmp/root/usr/share/kiln/kit
touch "$tmp/stamp"
if ! "${run[@]}" env -i PATH=/usr/bin:/bin TMPDIR="$tmp/work" \
  "$tmp/root/usr/bin/kiln" --input "$kit/Kilnfile" --target cat --output-dir "$tmp/out" -v >"$tmp/log" 2>&1; then
  cat "$tmp/log" >&2
  fail "the installed kiln could not build cat from the installed kit"
  finish
fi

product=$tmp/out/cat
if [[ -f $product && -x $product ]]; then
  input=$'first line\n\tsecond\n\nno newline at the end'
  printf '%s' "$input" >"$tmp/input"
  [[ $("$product" <"$tmp/input") == "$input" ]] || fail "the built cat does not copy standard input"
  [[ $("$product" "$tmp/input" "$tmp/input") == "$input$input" ]] || fail "the built cat does not copy its files"
else
  fail "no executable $product after the build"
fi
leftovers=$(ls -A "$tmp/work")
[[ -z $leftovers ]] || fail "the work root still holds: $leftovers"
changed=$(find "$tmp/root" -newer "$tmp/stamp")
[[ -z $changed ]] || fail "the build changed the installed tree:"$'\n'"$changed"

finish
