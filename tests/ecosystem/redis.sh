# A private redis server for a team cache, used by the remote cache test and
# by the benchmark. Sourced, not run.

# start_redis DIR: starts redis-server on 127.0.0.1 on a free port, with DIR
# (which it makes) for its files and log and no snapshots, and sets
# redis_pid and redis_port; status 1 when none would start. A port another
# server holds makes ours exit, and the server that answers must be ours,
# so its pid is asked for. Each try waits at most 5 s.
start_redis() {
  local dir=$1 try wait
  mkdir -p "$dir"
  for try in $(seq 20); do
    redis_port=$((20000 + RANDOM % 40000))
    redis-server --bind 127.0.0.1 --port "$redis_port" --dir "$dir" --logfile "$dir/log" \
      --save '' --appendonly no --daemonize no </dev/null >/dev/null 2>&1 &
    redis_pid=$!
    for wait in $(seq 100); do
      kill -0 "$redis_pid" 2>/dev/null || break
      [[ $(redis-cli -h 127.0.0.1 -p "$redis_port" info server 2>/dev/null | tr -d '\r') == *"process_id:$redis_pid"* ]] &&
        return 0
      sleep 0.05
    done
    stop_redis
  done
  return 1
}

# stop_redis: ends the server that start_redis started, by its pid, and
# waits for it (5 s, then SIGKILL).
stop_redis() {
  [[ -n ${redis_pid:-} ]] || return 0
  kill "$redis_pid" 2>/dev/null || true
  local wait
  for wait in $(seq 100); do kill -0 "$redis_pid" 2>/dev/null || break; sleep 0.05; done
  if kill -0 "$redis_pid" 2>/dev/null; then
    echo "redis-server $redis_pid outlived SIGTERM by 5 s" >&2
    kill -KILL "$redis_pid"
  fi
  wait "$redis_pid" 2>/dev/null || true
  redis_pid=''
}
