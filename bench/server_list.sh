#!/usr/bin/env bash
# The sharing server's fingerprint list under load, against nginx serving the same bytes as
# a static file: a pool of POSTS posts of about 3 kB, wrk with 50 keep-alive connections over
# loopback for SECONDS, the server pinned to CPUS and wrk to WRK_CPUS.
#
#   bench/server_list.sh SERVER [sqlite|postgres] [SERVER ARGS...]
#
# SERVER is a brindle-share-server binary; the arguments after the engine go to it (a server
# with a request rate limit needs --max-requests-per-second 0). Prints one line per anchor:
# requests a second and the 99th percentile latency. Needs wrk, nginx and python3 (nginx is
# installed by `BRINDLE_BENCH=1 scripts/setup.sh`); PostgreSQL for the postgres engine (a
# private cluster is made and removed).
set -euo pipefail

server=$(realpath "$1")
engine=${2:-sqlite}
shift $(($# >= 2 ? 2 : 1))
posts=${POSTS:-2000}
seconds=${SECONDS_EACH:-10}
cpus=${CPUS:-2,3}
wrk_cpus=${WRK_CPUS:-4,5}

work=$(mktemp -d /tmp/brindle-bench-XXXXXX)
chmod 755 "$work"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if [[ -n "${pg_ctl:-}" ]]; then $run_as "$pg_ctl" -D "$work/pg" -m immediate -w stop >/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

run_as=""
[[ $(id -u) -eq 0 ]] && run_as="runuser -u nobody --"
if [[ "$engine" == postgres ]]; then
  bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
  pg_ctl="$bin/pg_ctl"
  [[ -n "$run_as" ]] && chown nobody "$work"
  $run_as "$bin/initdb" -D "$work/pg" -U brindle --auth=trust --no-sync >/dev/null
  printf "listen_addresses = ''\nunix_socket_directories = '%s'\nfsync = off\n" "$work" >> "$work/pg/postgresql.conf"
  $run_as "$pg_ctl" -D "$work/pg" -l "$work/pg.log" -w start >/dev/null
  $run_as "$bin/createdb" -h "$work" -U brindle pool
  db="postgresql://brindle@/pool?host=$work"
else
  db="$work/share.db"
fi

"$server" user add alice secret --batch --db "$db" >/dev/null
taskset -c "$cpus" "$server" --listen 127.0.0.1:0 --db "$db" "$@" > "$work/listen.txt" 2> "$work/server.log" &
pids+=($!)
for _ in $(seq 100); do grep -q listening "$work/listen.txt" 2>/dev/null && break; sleep 0.1; done
port=$(sed -n 's/.*://p' "$work/listen.txt")
pass=$(printf secret | md5sum | cut -c1-32)
query="/brindle/servshare.php?&action=getmd5list&bbsid=0&count=0&user=alice&pass=$pass"

# The pool, through the server's own uploads.
python3 - "$port" "$pass" "$posts" <<'EOF'
import http.client, random, sys, urllib.parse
port, digest, posts = int(sys.argv[1]), sys.argv[2], int(sys.argv[3])
alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-"
rng = random.Random(1)
connection = http.client.HTTPConnection("127.0.0.1", port)
for i in range(posts):
    fingerprint = "".join(rng.choice(alphabet) for _ in range(23))
    body = "&" + urllib.parse.urlencode({
        "action": "postnew", "user": "alice", "pass": digest, "batch": "no",
        "fileid": "tip_%04d" % i, "newmd5": fingerprint, "newtitle": "Post %d" % i,
        "newtext": " ".join(rng.choice(["alpha", "beta", "gamma", "delta"]) for _ in range(500))})
    connection.request("POST", "/brindle/servshare.php", body,
                       {"Content-Type": "application/x-www-form-urlencoded"})
    reply = connection.getresponse().read()
    if not reply.startswith(b"OK="):
        sys.exit("upload %d: %r" % (i, reply))
EOF

curl -s "http://127.0.0.1:$port$query" > "$work/list.txt"
echo "reply: $(wc -c < "$work/list.txt") bytes, $(grep -c . "$work/list.txt") lines"

mkdir -p "$work/nginx/logs"
cat > "$work/nginx.conf" <<EOF
worker_processes 1;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  server {
    listen 127.0.0.1:0;
    location = /brindle/servshare.php { default_type text/plain; alias $work/list.txt; }
  }
}
EOF
nginx_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
sed -i "s/127.0.0.1:0/127.0.0.1:$nginx_port/" "$work/nginx.conf"
taskset -c "$cpus" nginx -p "$work/nginx" -c "$work/nginx.conf" &
pids+=($!)
sleep 0.5

measure() {
  taskset -c "$wrk_cpus" wrk -t2 -c50 -d"${seconds}s" --latency "$1" > "$work/wrk.txt"
  local rate p99
  rate=$(awk '/Requests\/sec/ {print $2}' "$work/wrk.txt")
  p99=$(awk '$1 == "99%" {print $2}' "$work/wrk.txt")
  echo "$2: $rate req/s, p99 $p99"
}
measure "http://127.0.0.1:$port$query" "server ($engine)"
measure "http://127.0.0.1:$nginx_port$query" "nginx, the same bytes"
