#!/bin/sh
# Stands in for make: records what kiln handed it, then does what FAKE_MODE asks.
PATH=/usr/bin:/bin
rec=$FAKE_RECORD
mk=
for a in "$@"; do
  case $a in KILN_MK=*) mk=${a#KILN_MK=} ;; esac
done
printf '%s\0' "$0" "$@" > "$rec/argv"
pwd > "$rec/cwd"
cp "$mk" "$rec/kiln.mk"
product=$(sed -n 's/^KILN_PRODUCT := //p' "$mk")
printf '%s\n' "$product" >> "$rec/products"
for fd in /proc/$$/fd/*; do readlink "$fd"; done > "$rec/fds"
echo "fake make output"
case ${FAKE_MODE:-product} in
  fail) echo "fake make: failing" >&2; exit 2 ;;
  none) exit 0 ;;
  fail-at-*) case $product in */"${FAKE_MODE#fail-at-}") exit 2 ;; esac ;;
  wait)
    # A long build. As make does, SIGTERM and SIGHUP are passed on to the
    # running job, which is waited for; a mark in the work directory then
    # shows that the build ended in order. The job gets the keyboard's
    # signals back (an asynchronous job starts with them ignored), as a job
    # of make has them.
    work=${mk%/*}
    env --default-signal sleep 1000 &
    job=$!
    for sig in TERM HUP; do
      trap "kill -s $sig $job; wait $job; echo stopped > '$work/stopped'; trap - $sig; kill -s $sig $$" $sig
    done
    printf '%s\n' $$ $job > "$rec/pids"
    echo ready > "$rec/ready"
    wait $job
    exit 3 ;;
esac
printf 'built %s\n' "$product" > "$product"
chmod 755 "$product"
