#!/bin/bash
# kiln --all through distcc: KILN_TOOLDIR=/usr/lib/distcc puts distcc's cc
# first, and every compile goes to a distccd that this test starts on
# 127.0.0.1, on a free port, with its own log and pid file, and stops by its
# pid at the end. The products behave as those of a local build, the
# compiler warns about nothing, and the kit's directory stays as it was.
#   distcc_test.sh KILN SOURCE_DIR
. "$(dirname "$0")/lib.sh"
kiln=$1 source=$2

tmp=$(mktemp -d -p /tmp)
chmod 755 "$tmp"
daemon=''
stop_daemon() {
  if [[ -n $daemon ]]; then
    kill "$daemon" 2>/dev/null
    # distccd's children leave with their parent.
    for _ in $(seq 100); do kill -0 "$daemon" 2>/dev/null || break; sleep 0.05; done
  fi
  rm -rf "$tmp"
}
trap stop_daemon EXIT

# The daemon's own files. Started by root, distccd becomes an unprivileged
# user before it opens its log, so that user gets the directory.
mkdir "$tmp/daemon"
as_user=()
if ((EUID == 0)); then
  as_user=(--user nobody)
  chown nobody "$tmp/daemon"
fi

# A free port: distccd refuses to start on one that is taken, so try a few.
start_daemon() {
  local port
  for _ in $(seq 20); do
    port=$((20000 + RANDOM % 40000))
    rm -f "$tmp/daemon/distccd.pid"
    distccd --daemon "${as_user[@]}" --listen 127.0.0.1 --allow 127.0.0.1 --port "$port" --jobs 8 \
      --pid-file "$tmp/daemon/distccd.pid" --log-file "$tmp/daemon/distccd.log" --log-level info >/dev/null 2>&1 ||
      continue
    for _ in $(seq 100); do
      [[ -s $tmp/daemon/distccd.pid ]] && break
      sleep 0.05
    done
    if [[ -s $tmp/daemon/distccd.pid ]] && kill -0 "$(<"$tmp/daemon/distccd.pid")" 2>/dev/null; then
      echo "$port"
      return 0
    fi
  done
  return 1
}

port=$(start_daemon) || { fail "distccd would not start on 127.0.0.1"; cat "$tmp/daemon/distccd.log" >&2; finish; }
daemon=$(<"$tmp/daemon/distccd.pid")
copy_kit "$source" "$tmp"
mkdir "$tmp/distcc-client"
before=$(kit_listing "$tmp/kit")

# Remote only, and no quiet fall-back to a local compile.
if ! build_all "$kiln" "$tmp" remote KILN_TOOLDIR=/usr/lib/distcc DISTCC_HOSTS="127.0.0.1:$port/8" \
  DISTCC_FALLBACK=0 DISTCC_SKIP_LOCAL_RETRY=1 DISTCC_DIR="$tmp/distcc-client"; then
  cat "$tmp/remote.log" >&2
  fail "kiln --all through distcc failed"
  finish
fi
build_all "$kiln" "$tmp" local || { cat "$tmp/local.log" >&2; fail "the local kiln --all failed"; }

compiles=$(compile_count "$tmp/remote.log")
served=$(grep -c 'COMPILE_OK' "$tmp/daemon/distccd.log")
((compiles > 24)) || fail "the build log shows only $compiles compiles"
((served == compiles)) || fail "distccd compiled $served of the $compiles compiles"
grep -i 'warning' "$tmp/remote.log" >&2 && fail "the compiler warned under distcc"

same_behaviour "$tmp/remote" "$tmp/local"
[[ $(ls "$tmp/remote" | wc -l) == 24 ]] || fail "distcc build delivered $(ls "$tmp/remote" | wc -l) products, not 24"
after=$(kit_listing "$tmp/kit")
[[ $before == "$after" ]] || fail "the build changed the kit's directory:"$'\n'"$(diff <(echo "$before") <(echo "$after"))"
echo "distccd compiled $served of $compiles compiles"
finish
