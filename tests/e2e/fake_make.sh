#!/bin/sh
# Stands in for make: records what kiln handed it, then does what FAKE_MODE asks.
PATH=/usr/bin:/bin
rec=$FAKE_RECORD
mk=
for a in "$@"; do
  # make reads $$ on its command line as $.
  case $a in KILN_MK=*) mk=$(printf '%s\n' "${a#KILN_MK=}" | sed 's/\$\$/$/g') ;; esac
done
printf '%s\0' "$0" "$@" > "$rec/argv"
pwd > "$rec/cwd"
cat "$mk" > "$rec/kiln.mk"
# The value as make reads it: $$ is $, \# is #, $() is nothing.
product=$(sed -n 's/^KILN_PRODUCT := //p' "$mk" | sed 's/\$\$/\n/g; s/\$()//g; s/\\#/#/g; s/\n/$/g')
printf '%s\n' "$product" >> "$rec/products"
for fd in /proc/$$/fd/*; do readlink "$fd"; done > "$rec/fds"
echo "fake make output"
# For builds side by side: FAKE_TALK writes to both streams before and after
# the wait for the turn; FAKE_ORDER names targets in the order in which their
# makes finish: each waits for the one before it, which passes the turn on
# through a FIFO in $rec/turn that the test holds open, so that neither side
# blocks on opening it. FAKE_FLOOD names a target that writes megabytes.
name=${product##*/}
if [ -n "$FAKE_TALK" ]; then echo "make $name starts"; echo "make $name warns" >&2; fi
prev= next= found=
for t in $FAKE_ORDER; do
  if [ -n "$found" ]; then next=$t; break; fi
  if [ "$t" = "$name" ]; then found=1; else prev=$t; fi
done
if [ -n "$found" ] && [ -n "$prev" ]; then read -r _ < "$rec/turn/$name"; fi
if [ "${FAKE_FLOOD:-}" = "$name" ]; then seq 1 700000; seq 1 300000 | sed 's/^/e/' >&2; fi
if [ -n "$FAKE_TALK" ]; then echo "make $name ends"; echo "make $name ends too" >&2; fi
if [ -n "$next" ]; then echo go > "$rec/turn/$next"; fi
case ${FAKE_MODE:-product} in
  fail) echo "fake make: failing" >&2; exit 2 ;;
  none) exit 0 ;;
  none-at-*) case $product in */"${FAKE_MODE#none-at-}") exit 0 ;; esac ;;
  fail-at-*) case $product in */"${FAKE_MODE#fail-at-}") exit 2 ;; esac ;;
  # Something appears at the final place while make runs.
  plant) printf 'planted\n' > "$FAKE_PLANT" ;;
  plant-link) ln -s "$FAKE_LINK_TARGET" "$FAKE_PLANT" ;;
  # Leaves something other than a regular file as the product.
  odd)
    case $FAKE_KIND in
      link) printf 'built\n' > "$product.real"; ln -s "$product.real" "$product" ;;
      directory) mkdir "$product" ;;
      fifo) mkfifo "$product" ;;
      zero) mknod "$product" c 1 5 ;;
    esac
    exit 0 ;;
  # Wait until the test opens the gate: hold it open for reading, say so
  # on the arrival FIFO, then read until the test closes it.
  gate) exec 3< "$FAKE_GATE"; echo "$product" > "$FAKE_ARRIVED"; cat <&3 > /dev/null; exec 3<&- ;;
  # Another user acts inside the build window: $FAKE_ATTACK runs as uid and
  # gid 65534 without groups, and its status is recorded.
  attack)
    setpriv --reuid=65534 --regid=65534 --clear-groups /bin/sh -c "$FAKE_ATTACK" > "$rec/attack-out" 2>&1
    echo $? > "$rec/attack-status" ;;
  # Run a second kiln inside this one's build, with the arguments of
  # $rec/inner-args (one a line), and record what it did.
  inner)
    set --
    while IFS= read -r line; do set -- "$@" "$line"; done < "$rec/inner-args"
    FAKE_MODE=product FAKE_RECORD=$rec/inner "$FAKE_KILN" "$@" > "$rec/inner-out" 2> "$rec/inner-err"
    echo $? > "$rec/inner-status" ;;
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
    # Some makes stop with a status of their own after the keyboard's
    # signals instead of dying by them.
    if [ "${FAKE_ON_INTERRUPT:-}" = exit ]; then trap 'exit 2' INT QUIT; fi
    printf '%s\n' $$ $job > "$rec/pids"
    echo ready > "$rec/ready"
    wait $job
    exit 3 ;;
esac
printf 'built %s\n' "$product" > "$product"
chmod 755 "$product"
