#!/bin/bash
# Makes the Debian package from the build tree, as `cpack -G DEB` does there,
# but into OUT so that the build tree keeps no package output.
#   deb_build.sh CPACK BUILD_DIR OUT
set -u
cpack=$1 build=$2 out=$3

rm -rf "$out"
mkdir -p "$out"
if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log" >&2
  echo "FAIL: cpack -G DEB failed" >&2
  exit 1
fi
shopt -s nullglob
debs=("$out"/*.deb)
if ((${#debs[@]} != 1)); then
  cat "$out/cpack.log" >&2
  echo "FAIL: expected one .deb in $out, found ${#debs[@]}" >&2
  exit 1
fi
rm -rf "$out/_CPack_Packages"
echo "made ${debs[0]}"
