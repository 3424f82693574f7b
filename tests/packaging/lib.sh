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
