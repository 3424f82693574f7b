# Shared by the packaging tests. Sourced, not run.

fail() {
  printf 'FAIL: %s\n' "$*" >&2
  failures=$((${failures:-0} + 1))
}

# Ends the test: status 1 after any failure, else 0.
finish() {
  if ((${failures:-0} > 0)); then
    printf '%d failure(s)\n' "$failures" >&2
    exit 1
  fi
  exit 0
}

# The options that `KILN -h` shows, one a line, in its order: every usage
# line that starts with an option. -h ends with status 1 by design.
usage_options() {
  local usage status
  usage=$("$1" -h)
  status=$?
  if ((status != 1)); then
    printf 'FAIL: %s -h exited with %d, not 1\n' "$1" "$status" >&2
    return 1
  fi
  sed -n 's/^  \(--*[a-z][a-z-]*\).*/\1/p' <<<"$usage"
}

# An installed tree under ROOT (ROOT/usr/bin/kiln, ROOT/usr/share/kiln/kit)
# builds cat as uid 65534, for whom the tree is read-only: kiln is started
# by its bare name from PATH with no option but --target cat, finds the kit
# installed beside it, and delivers into the directory it was started in.
# The kit is compiled with the distribution's hardening flags, and the
# product must carry them. TMP is a scratch directory. Uses fail.
check_installed_kit_builds() {
  local root=$1 tmp=$2
  mkdir "$tmp/out" "$tmp/work"
  local run=()
  if ((EUID == 0)); then
    chown 65534:65534 "$tmp/out" "$tmp/work"
    run=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  fi
  local flags=() name
  for name in CFLAGS CPPFLAGS LDFLAGS; do
    flags+=("$name=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$name")")
  done
  touch "$tmp/stamp"
  if ! (cd "$tmp/out" && "${run[@]}" env -i PATH="$root/usr/bin:/usr/bin:/bin" TMPDIR="$tmp/work" "${flags[@]}" \
    kiln --target cat >"$tmp/log" 2>&1); then
    cat "$tmp/log" >&2
    fail "the installed kiln could not build cat from the installed kit"
    return
  fi

  local product=$tmp/out/cat
  if [[ ! -f $product || ! -x $product ]]; then
    fail "no executable $product after the build: $(ls -A "$tmp/out")"
    return
  fi
  local input=$'first line\n\tsecond\n\nno newline at the end'
  printf '%s' "$input" >"$tmp/input"
  [[ $("$product" <"$tmp/input") == "$input" ]] || fail "the built cat does not copy standard input"
  [[ $("$product" "$tmp/input" "$tmp/input") == "$input$input" ]] || fail "the built cat does not copy its files"
  readelf -h "$product" | grep -q 'Type: *DYN' || fail "the built cat is not a position-independent executable"
  readelf -lW "$product" | grep -q GNU_RELRO || fail "the built cat has no read-only relocations"
  readelf -dW "$product" | grep -q 'BIND_NOW' || fail "the built cat does not bind now"
  readelf --dyn-syms -W "$product" | grep -q '__stack_chk_fail' || fail "the built cat has no stack protector"
  readelf --dyn-syms -W "$product" | grep -q '_chk@' || fail "the built cat calls no checked C library function"

  local leftovers changed
  leftovers=$(ls -A "$tmp/work")
  [[ -z $leftovers ]] || fail "the work root still holds: $leftovers"
  changed=$(find "$root" -newer "$tmp/stamp")
  [[ -z $changed ]] || fail "the build changed the installed tree:"$'\n'"$changed"
}
