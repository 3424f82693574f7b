#!/bin/bash
# The README's test command, tests/run, sets itself up: as root it installs
# the missing packages of tests/packages through apt-get before it runs the
# workflow; as another user it names them in one line and runs nothing. And a
# test whose program is missing fails with the package to install. dpkg-query,
# apt-get and cmake are fakes that record how they were called.
#   test_command_test.sh SOURCE_DIR
set -u
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
source=$1
export LC_ALL=C

tmp=$(mktemp -d)
chmod 755 "$tmp"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/repo/tests/support" "$tmp/bin"
cp "$source/tests/run" "$tmp/repo/tests/"
cp "$source/tests/support/require.sh" "$tmp/repo/tests/support/"
printf '# a comment\nalpha\n\nbeta\ngamma\n' >"$tmp/repo/tests/packages"

# The fakes: dpkg-query knows the packages listed in $tmp/installed; apt-get
# and cmake append their arguments (cmake also its job counts) to $tmp/calls.
cat >"$tmp/bin/dpkg-query" <<EOF
#!/bin/sh
grep -qx "\$3" '$tmp/installed' && printf 'install ok installed'
EOF
cat >"$tmp/bin/apt-get" <<EOF
#!/bin/sh
echo "apt-get \$*" >>'$tmp/calls'
EOF
cat >"$tmp/bin/cmake" <<EOF
#!/bin/sh
echo "cmake \$* jobs \$CMAKE_BUILD_PARALLEL_LEVEL/\$CTEST_PARALLEL_LEVEL" >>'$tmp/calls'
EOF
chmod 755 "$tmp/bin"/*

# run AS INSTALLED ENV... -- ARGS...: tests/run as root or as uid 65534 with
# the packages INSTALLED (blank-separated) present; sets status, output
# (standard output and error) and calls.
run() {
  local as=$1 installed=$2 environment=()
  shift 2
  while [[ $1 != -- ]]; do environment+=("$1") && shift; done
  shift
  tr ' ' '\n' <<<"$installed" >"$tmp/installed"
  : >"$tmp/calls"
  chmod 666 "$tmp/calls"
  local user=()
  [[ $as == nobody ]] && user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  output=$("${user[@]}" env -i PATH="$tmp/bin:/usr/bin:/bin" "${environment[@]}" bash "$tmp/repo/tests/run" "$@" 2>&1)
  status=$?
  calls=$(<"$tmp/calls")
}

cores=$(nproc)
run root "beta" --
((status == 0)) || fail "root with two packages missing: status $status: $output"
expected="apt-get update -qq
apt-get install -y -qq --no-install-recommends alpha gamma
cmake --workflow --preset test jobs $cores/$cores"
[[ $calls == "$expected" ]] || fail "root with two packages missing made the calls"$'\n'"$calls"$'\n'"not"$'\n'"$expected"

run nobody "beta" --
((status == 1)) || fail "another user with two packages missing: status $status, not 1"
[[ -z $calls ]] || fail "another user with two packages missing made the calls: $calls"
[[ $output == *"apt-get install alpha gamma"* && $(wc -l <<<"$output") == 1 ]] ||
  fail "another user with two packages missing was told, not in one line naming alpha and gamma: $output"

run nobody "alpha beta gamma" CMAKE_BUILD_PARALLEL_LEVEL=3 -- sanitize
((status == 0)) || fail "another user with every package: status $status: $output"
[[ $calls == "cmake --workflow --preset sanitize jobs 3/$cores" ]] ||
  fail "another user with every package, 3 build jobs and the sanitize preset made the calls: $calls"

# A test's command behind require.sh.
require=$tmp/repo/tests/support/require.sh
output=$(bash "$require" sh=dash kiln-no-such-program=kiln-no-such-package -- true 2>&1)
status=$?
((status == 1)) || fail "require.sh with a missing program: status $status, not 1"
[[ $output == *"kiln-no-such-program"*"apt-get install kiln-no-such-package"* ]] ||
  fail "require.sh with a missing program does not name its package: $output"
output=$(bash "$require" sh=dash -- sh -c 'echo "$0 $1"; exit 3' 'one word' two 2>&1)
status=$?
[[ $status == 3 && $output == "one word two" ]] ||
  fail "require.sh with its programs present does not run the command as given: status $status, '$output'"
finish
