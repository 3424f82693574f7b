#!/bin/bash
# kiln --all through ccache: KILN_TOOLDIR=/usr/lib/ccache puts ccache's cc
# first. A second --all, in fresh work directories, is served from the
# cache: every compile a hit, none a miss (ccache's own statistics, with a
# private cache directory). Its products behave as the first build's.
#   ccache_test.sh KILN SOURCE_DIR
. "$(dirname "$0")/lib.sh"
kiln=$1 source=$2

tmp=$(mktemp -d -p /tmp)
trap 'rm -rf "$tmp"' EXIT
copy_kit "$source" "$tmp"
cache=(KILN_TOOLDIR=/usr/lib/ccache CCACHE_DIR="$tmp/cache")
stat() { ccache_stat "$tmp/cache" "$1"; }

build_all "$kiln" "$tmp" cold "${cache[@]}" || { cat "$tmp/cold.log" >&2; fail "the first kiln --all failed"; finish; }
env "CCACHE_DIR=$tmp/cache" ccache --zero-stats >/dev/null
build_all "$kiln" "$tmp" warm "${cache[@]}" || { cat "$tmp/warm.log" >&2; fail "the second kiln --all failed"; finish; }

compiles=$(compile_count "$tmp/warm.log")
hits=$(($(stat direct_cache_hit) + $(stat preprocessed_cache_hit)))
misses=$(stat cache_miss)
((compiles > 24)) || fail "the build log shows only $compiles compiles"
((hits == compiles && misses == 0)) ||
  fail "the second build had $hits hits and $misses misses for $compiles compiles"
same_behaviour "$tmp/warm" "$tmp/cold"
echo "second build: $hits of $compiles compiles from the cache ($(stat direct_cache_hit) direct)"
finish
