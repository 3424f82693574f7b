# Shared by the ccache and distcc tests. Sourced, not run.
set -u
export LC_ALL=C
# fail and finish, as the packaging tests have them.
# shellcheck source=../packaging/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../packaging/lib.sh"

# A copy of the kit under DIR/kit, so that a test can tell whether a build
# wrote into the kit's directory.
copy_kit() {
  local source=$1 dir=$2
  mkdir -p "$dir/kit"
  cp -R "$source/kit/Kilnfile" "$source/kit/src" "$dir/kit/"
}

# The kit's files with their contents' checksums, one a line, sorted.
kit_listing() {
  (cd "$1" && find . -type f -exec cksum {} + | sort -k3)
}

# kiln --all from the kit copy under DIR into DIR/OUT, with the environment
# given after OUT (NAME=VALUE words); the make output goes to DIR/OUT.log.
# Full commands (V=1), so that every compile shows as one " -c " line. Two
# targets at a time of four jobs each: the eight slots of one distccd.
build_all() {
  local kiln=$1 dir=$2 out=$3
  shift 3
  mkdir -p "$dir/$out" "$dir/work-$out"
  env -i PATH=/usr/bin:/bin TMPDIR="$dir/work-$out" V=1 "$@" \
    "$kiln" --all --jobs 4 --parallel 2 --input "$dir/kit/Kilnfile" --output-dir "$dir/$out" >"$dir/$out.log" 2>&1
}

# The number of compiles in a build log, and of different sources compiled.
compile_count() { grep -c -- ' -c ' "$1"; }
source_count() { grep -o -- " -c '[^']*'" "$1" | sort -u | wc -l; }

# The statistic KEY of the ccache cache in DIR. A key that ccache does not
# print is reported and counts as -1, so that no check can pass on it.
ccache_stat() {
  local value
  value=$(env "CCACHE_DIR=$1" ccache --print-stats | awk -v key="$2" '$1 == key { print $2 }')
  if [[ ! $value =~ ^[0-9]+$ ]]; then
    printf 'FAIL: ccache prints no statistic %s\n' "$2" >&2
    value=-1
  fi
  echo "$value"
}

# Each listed program of OUT_A behaves as its namesake in OUT_B on the same
# input, a small text written to OUT_A.input.
same_behaviour() {
  local a=$1 b=$2 input=$1.input program
  printf 'one\ntwo two\n\tthree\nfour\n' >"$input"
  for program in rev sort wc cksum tac base64 nl; do
    cmp -s <("$a/$program" <"$input" 2>&1) <("$b/$program" <"$input" 2>&1) ||
      fail "$program from $a behaves unlike the one from $b"
  done
}
