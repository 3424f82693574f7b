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
echo "fake make output"
case ${FAKE_MODE:-product} in
  fail) echo "fake make: failing" >&2; exit 2 ;;
  none) exit 0 ;;
  fail-at-*) case $product in */"${FAKE_MODE#fail-at-}") exit 2 ;; esac ;;
esac
printf 'built %s\n' "$product" > "$product"
chmod 755 "$product"
