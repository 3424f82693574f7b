#!/bin/bash
# A team's cache: ccache's remote storage on a redis server that this test
# starts on 127.0.0.1, on a free port, in its own directory, and stops by its
# pid. Two machines stand apart by everything but that server: each has its
# own local cache, its own ccache.conf and its own copy of the kit at its own
# path. The first machine's kiln --all fills the team cache; the second one's
# compiles nothing itself: each of its sources comes from the remote cache
# (most repeats from the local copy of that), and its 24 products equal the
# first machine's byte for byte.
#   ccache_remote_test.sh KILN SOURCE_DIR
. "$(dirname "$0")/lib.sh"
# shellcheck source=redis.sh
. "$(dirname "$0")/redis.sh"
kiln=$1 source=$2

tmp=$(mktemp -d -p /tmp)
trap 'stop_redis; rm -rf "$tmp"' EXIT
start_redis "$tmp/redis" || { cat "$tmp/redis/log" >&2; fail "redis-server would not start on 127.0.0.1"; finish; }

# One machine under DIR: the kit at DIR/kit, the ccache.conf a team member
# writes (the README's), and a local cache of its own.
machine() {
  local dir=$1
  copy_kit "$source" "$dir"
  printf 'remote_storage = redis://127.0.0.1:%s\nbase_dir = %s\n' "$redis_port" "$tmp" >"$dir/ccache.conf"
}
machine "$tmp/alpha"
machine "$tmp/team/beta"

for dir in "$tmp/alpha" "$tmp/team/beta"; do
  build_all "$kiln" "$dir" out KILN_TOOLDIR=/usr/lib/ccache "CCACHE_CONFIGPATH=$dir/ccache.conf" "CCACHE_DIR=$dir/cache" ||
    { cat "$dir/out.log" >&2; fail "kiln --all on $dir failed"; finish; }
done

written=$(ccache_stat "$tmp/alpha/cache" remote_storage_write)
((written > 0)) || fail "the first machine wrote nothing to the team cache"

stat() { ccache_stat "$tmp/team/beta/cache" "$1"; }
log=$tmp/team/beta/out.log
compiles=$(compile_count "$log") sources=$(source_count "$log")
hits=$(($(stat direct_cache_hit) + $(stat preprocessed_cache_hit)))
misses=$(stat cache_miss) remote=$(stat remote_storage_hit) errors=$(stat remote_storage_error)
((compiles > 24)) || fail "the second machine's build log shows only $compiles compiles"
((hits == compiles && misses == 0)) ||
  fail "the second machine had $hits hits and $misses misses for $compiles compiles"
# At least once each: two targets built side by side may both fetch a shared
# helper before either has it in the local cache.
((remote >= sources && errors == 0)) ||
  fail "the second machine took $remote of its $sources sources from the team cache ($errors errors)"

for product in "$tmp/alpha/out"/*; do
  cmp -s "$product" "$tmp/team/beta/out/${product##*/}" || fail "${product##*/} differs between the two machines"
done
count=$(ls "$tmp/team/beta/out" | wc -l)
((count == 24)) || fail "the second machine delivered $count products, not 24"
echo "second machine: $hits of $compiles compiles from the cache, $remote sources from the team cache"
finish
