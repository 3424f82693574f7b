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
cp "$mk" "$rec/kiln.mk"
# The value as make reads it: $$ is $, \# is #, $() is nothing.
product=$(sed -n 's/^KILN_PRODUCT := //p' "$mk" | sed 's/\$\$/\n/g; s/\$()//g; s/\\#/#/g; s/\n/$/g')
printf '%s\n' "$product" >> "$rec/products"
echo "fake make output"
case ${FAKE_MODE:-product} in
  fail) echo "fake make: failing" >&2; exit 2 ;;
  none) exit 0 ;;
  fail-at-*) case $product in */"${FAKE_MODE#fail-at-}") exit 2 ;; esac ;;
esac
printf 'built %s\n' "$product" > "$product"
chmod 755 "$product"
