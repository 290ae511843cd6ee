#!/usr/bin/env bash
# The lab's faults as a bounded soak, against the daemon of each tree that was built (plain,
# AddressSanitizer, ThreadSanitizer; the sanitized ones with fewer rounds):
#   - neighbor churn: thousands of chassis IDs; resident memory flat (plain tree), counters consistent;
#   - link flapping and MTU extremes;
#   - signals that mean nothing (ignored) and one that stops (clean stop, socket removed);
#   - the management socket under abuse: 200 concurrent root clients, a reader's idle
#     connections, a refused user's connect flood;
#   - mutated platform and startup files: each refused naming file and line, or taken; never a
#     crash or a hang.
# Runs as root in namespaces it creates and removes; without root it skips (fails under CI=true).
set -uo pipefail
ROOT=${L2G_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}
if [ "$(id -u)" -ne 0 ]; then
    # Under CI=true a test that cannot run fails: the run must not pass on what it did not run.
    if [ "${CI:-}" = true ]; then
        echo "FAIL: the soak needs root (network namespaces) (CI=true)" >&2
        exit 1
    fi
    echo "SKIP: the soak needs root (network namespaces)"
    exit 0
fi
command -v python3 >/dev/null || { echo "FAIL: python3 is needed"; exit 1; }

tag=l2gsoak$$
work=$(mktemp -d /tmp/l2g-soak.XXXXXX)
chmod 711 "$work"   # the throwaway users connect to the socket in here
source "$(dirname "$0")/../lib/netns.sh"
failures=0
fail() { echo "FAIL [$label]: $*"; failures=$((failures + 1)); }

ns_sw=$tag-sw
ns_peer=$tag-peer
if ! netns_add "$ns_sw" 2>/dev/null; then
    echo "SKIP: cannot create network namespaces here"
    [ "${CI:-}" = true ] && exit 1
    exit 0
fi
netns_add "$ns_peer"
ip -n "$ns_sw" link set lo up
ip link add s0 netns "$ns_sw" type veth peer name p0 netns "$ns_peer"
ip -n "$ns_sw" link set s0 up
ip -n "$ns_peer" link set p0 up
ip link add s1 netns "$ns_sw" type veth peer name p1 netns "$ns_peer"   # the example's second port
# ThreadSanitizer cannot map its shadow memory with the large address randomisation of recent
# kernels: the daemons run without it where that is allowed.
norand=()
if setarch "$(uname -m)" -R true 2>/dev/null; then norand=(setarch "$(uname -m)" -R); fi

# ---- helpers
daemon_pid=""
start_daemon() {   # binary, extra args...
    local bin=$1
    shift
    rm -f "$work/pid" "$work/sock"
    ip netns exec "$ns_sw" sh -c 'echo $$ >"$0"; exec "$@"' "$work/pid" "${norand[@]}" "$bin" --foreground --socket "$work/sock" \
        "$@" >"$work/daemon.log" 2>&1 &
    for _ in $(seq 1 100); do
        daemon_pid=$(cat "$work/pid" 2>/dev/null || true)
        [ -n "$daemon_pid" ] && [ -S "$work/sock" ] && break
        sleep 0.1
    done
    pids+=("$daemon_pid")
    [ -S "$work/sock" ] || { fail "the daemon did not start"; tail -5 "$work/daemon.log"; return 1; }
}
stop_daemon() {
    [ -n "$daemon_pid" ] || return 0
    kill -TERM "$daemon_pid" 2>/dev/null
    for _ in $(seq 1 100); do kill -0 "$daemon_pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$daemon_pid" 2>/dev/null; then fail "the daemon did not stop on SIGTERM"; kill -KILL "$daemon_pid"; fi
    forget_pid "$daemon_pid"
    daemon_pid=""
    sleep 0.2
    if grep -qE 'AddressSanitizer|ThreadSanitizer|LeakSanitizer|runtime error:' "$work/daemon.log"; then
        fail "sanitizer report"
        grep -E -A20 'AddressSanitizer|ThreadSanitizer|LeakSanitizer|runtime error:' "$work/daemon.log" | head -40
    fi
}
alive() { [ -n "$daemon_pid" ] && kill -0 "$daemon_pid" 2>/dev/null && ctl show statistics >/dev/null; }
rss_kb() { awk '/^VmRSS/ {print $2}' "/proc/$daemon_pid/status"; }

# LLDPDUs from `count` chassis IDs starting at `first`, with a short time to live, out of p0.
churn() {   # first, count
    ip netns exec "$ns_peer" python3 - "$1" "$2" <<'EOF'
import socket, struct, sys
first, count = int(sys.argv[1]), int(sys.argv[2])
s = socket.socket(socket.AF_PACKET, socket.SOCK_RAW)
s.bind(("p0", 0))
def tlv(t, v): return struct.pack("!H", (t << 9) | len(v)) + v
import time
for i in range(first, first + count):
    if i % 10 == 0:
        time.sleep(0.001)   # about 10,000 a second: a pace the agent keeps up with
    mac = b"\x02\x00" + struct.pack("!I", i)
    f = b"\x01\x80\xc2\x00\x00\x0e" + mac + b"\x88\xcc"
    f += tlv(1, b"\x04" + mac) + tlv(2, b"\x07" + b"p%d" % i) + tlv(3, b"\x00\x04") + tlv(5, b"churn%d" % i) + tlv(0, b"")
    s.send(f.ljust(60, b"\x00"))
EOF
}
# `n` connections held by a reader (uid 64990, group nogroup) for `secs`; prints how many stay open.
hold_idle() {   # n, secs
    python3 - "$work/sock" "$1" "$2" "$(getent group nogroup | cut -d: -f3)" <<'EOF'
import os, select, socket, sys, time
path, n, secs, gid = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4])
os.setgroups([gid]); os.setgid(gid); os.setuid(64990)
conns = []
for _ in range(n):
    c = socket.socket(socket.AF_UNIX); c.connect(path); conns.append(c)
time.sleep(secs)
p = select.poll()
for c in conns: p.register(c, select.POLLIN)
print(n - len(p.poll(0)))
EOF
}
flood_refused() {   # secs; prints the connections made
    python3 - "$work/sock" "$1" <<'EOF'
import os, socket, sys, time
path, secs = sys.argv[1], float(sys.argv[2])
os.setgroups([]); os.setgid(64999); os.setuid(64999)
end, n = time.time() + secs, 0
while time.time() < end and n < 200000:
    c = socket.socket(socket.AF_UNIX)
    try:
        c.connect(path); n += 1
    except OSError:
        pass
    c.close()
print(n)
EOF
}

run_tree() {   # label, build dir, scale (percent of the full rounds)
    label=$1
    local build=$2 scale=$3
    local lldpd=$build/daemon/l2g-lldpd
    CTL=$build/cli/l2g-lldpctl
    ctl() { "$CTL" --socket "$work/sock" "$@"; }
    if [ ! -x "$lldpd" ] || [ ! -x "$CTL" ]; then
        echo "($label: not built, skipped)"
        return 0
    fi
    local t0=$SECONDS
    echo "== $label"
    printf 'configure port all mode rx\nconfigure lldp on\n' >"$work/rx.conf"

    # ---- neighbor churn, memory and counters
    start_daemon "$lldpd" --interface s0 --config "$work/rx.conf" --read-group nogroup || return 0
    local n=$((4000 * scale / 100))
    churn 0 "$n"
    sleep 1
    local before after
    before=$(rss_kb)
    churn "$n" "$n"
    churn $((2 * n)) "$n"
    sleep 1
    after=$(rss_kb)
    echo "churn: $((3 * n)) chassis IDs, VmRSS ${before} kB -> ${after} kB"
    # The sanitizers' allocators keep freed memory in quarantine and shadow: only the plain tree
    # shows the agent's own memory.
    if [ "$label" = plain ] && [ $((after - before)) -gt 2048 ]; then
        fail "resident memory grew by $((after - before)) kB over $((2 * n)) neighbors"
    fi
    local rx stats held_now
    stats=$(ctl -f keyvalue show statistics 2>/dev/null)
    kv() { awk -F= -v k="statistics.$1" '$1 == k {print $2 + 0; found = 1} END {if (!found) print -1}' <<<"$stats"; }
    rx=$(kv ports.s0.rx_frames_total)
    # One port: the table holds at most the one neighbor that the last frame left there.
    held_now=$(( $(kv rem_tables_inserts) - $(kv rem_tables_deletes) - $(kv rem_tables_ageouts) ))
    echo "counters: rx $rx, inserts $(kv rem_tables_inserts), deletes $(kv rem_tables_deletes), ageouts $(kv rem_tables_ageouts), drops $(kv rem_tables_drops)"
    [ "$held_now" -ge 0 ] && [ "$held_now" -le 1 ] || fail "the table counters leave $held_now neighbors on one port"
    [ "$(kv ports.s0.rx_frames_discarded)" -eq 0 ] && [ "$(kv ports.s0.rx_frames_errors)" -eq 0 ] ||
        fail "well-formed LLDPDUs were counted as discarded or in error"
    # Never more than were sent; on a loaded machine a few may be lost in the kernel before the
    # agent sees them.
    [ "$rx" -ge $((3 * n * 90 / 100)) ] && [ "$rx" -le $((3 * n)) ] ||
        fail "show statistics counts $rx received frames for $((3 * n)) sent"

    # ---- link flapping and MTU extremes
    for _ in $(seq 1 $((100 * scale / 100))); do
        ip -n "$ns_sw" link set s0 down
        ip -n "$ns_sw" link set s0 up
    done
    for mtu in 68 65535 9000 1500; do ip -n "$ns_sw" link set s0 mtu "$mtu"; done
    alive || fail "the daemon did not survive link flaps and MTU changes"

    # ---- the interface renamed while down, and deleted and made again: the port is served on
    rx_now() { ctl -f keyvalue show statistics 2>/dev/null |
        awk -F= '$1 == "statistics.ports.s0.rx_frames_total" {print $2 + 0; found = 1} END {if (!found) print -1}'; }
    local seen base=1000000 step
    for step in rename back recreate; do
        case $step in
        rename) ip -n "$ns_sw" link set s0 down; ip -n "$ns_sw" link set s0 name s0r; ip -n "$ns_sw" link set s0r up ;;
        back) ip -n "$ns_sw" link set s0r down; ip -n "$ns_sw" link set s0r name s0; ip -n "$ns_sw" link set s0 up ;;
        recreate)
            ip -n "$ns_sw" link del s0
            ip link add s0 netns "$ns_sw" type veth peer name p0 netns "$ns_peer"
            ip -n "$ns_sw" link set s0 up
            ip -n "$ns_peer" link set p0 up ;;
        esac
        seen=$(rx_now)
        for _ in $(seq 1 50); do   # until the link is up again and the frames are counted
            churn "$base" 20
            sleep 0.1
            [ "$(rx_now)" -gt "$seen" ] && break
        done
        [ "$(rx_now)" -gt "$seen" ] || fail "no frame received on s0 after the step: $step"
        base=$((base + 1000))
    done
    alive || fail "the daemon did not survive the interface renamed and made again"

    # ---- the management socket under abuse
    local ok=0 clients=()
    for _ in $(seq 1 200); do
        ctl show statistics >/dev/null 2>&1 &
        clients+=($!)
    done
    for job in "${clients[@]}"; do wait "$job" && ok=$((ok + 1)); done
    [ "$ok" -ge 200 ] || fail "$ok of 200 concurrent root clients served"
    hold_idle 100 4 >"$work/held" &
    local holder=$!
    sleep 1
    local t1=$(date +%s%N)
    ctl show statistics >/dev/null || fail "root not served while a reader holds idle connections"
    [ $(( ($(date +%s%N) - t1) / 1000000 )) -lt 2000 ] || fail "root waited 2 s or more"
    wait "$holder"
    [ "$(cat "$work/held")" -le 32 ] || fail "a reader held $(cat "$work/held") connections"
    local lines0 made lines
    lines0=$(grep -c 'uid=64999' "$work/daemon.log")
    made=$(flood_refused 2)
    lines=$(( $(grep -c 'uid=64999' "$work/daemon.log") - lines0 ))
    echo "refusal flood: $made connections, $lines log lines"
    [ "$lines" -le 3 ] || fail "$lines log lines for a flood of $made refused connections"

    # ---- signals
    for sig in HUP USR1 USR2 PIPE; do kill -"$sig" "$daemon_pid"; done
    sleep 0.3
    alive || fail "a signal without meaning ended the daemon"
    kill -ALRM "$daemon_pid"
    for _ in $(seq 1 50); do kill -0 "$daemon_pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$daemon_pid" 2>/dev/null; then
        fail "SIGALRM did not stop the daemon"
    else
        wait "$daemon_pid"
        local rc=$?
        [ "$rc" -eq 0 ] || fail "SIGALRM: exit status $rc"
        [ ! -e "$work/sock" ] || fail "SIGALRM: the socket file was left"
    fi
    stop_daemon

    # ---- mutated platform and startup files
    local rounds=$((20 * scale / 100)) i kind f out rc taken=0 refused=0
    for i in $(seq 1 "$rounds"); do
        python3 - "$ROOT/daemon/platform.example.toml" "$work/m.toml" "$work/m.conf" "$i" <<'EOF'
import random, sys
src, toml_out, conf_out, seed = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
r = random.Random(seed)
text = open(src).read().replace('"eth1"', '"s0"').replace('"eth2"', '"s1"')
lines = text.split("\n")
def mutate(lines):
    op = r.randrange(6)
    i = r.randrange(len(lines))
    if op == 0: del lines[i]
    elif op == 1: lines.insert(i, lines[r.randrange(len(lines))])
    elif op == 2 and lines[i]:
        j = r.randrange(len(lines[i])); lines[i] = lines[i][:j] + chr(r.randrange(32, 127)) + lines[i][j + 1:]
    elif op == 3: lines[i] = lines[i][: r.randrange(len(lines[i]) + 1)]
    elif op == 4: lines.insert(i, "x" * r.choice([1, 40, 100000]) + " = 1")
    else: lines[i] = lines[i].replace("1", str(r.choice([0, -1, 65536, 2 ** 40])))
    return lines
for _ in range(r.randrange(1, 4)): lines = mutate(lines)
open(toml_out, "w").write("\n".join(lines))
conf = ["configure port all mode rxtx", "configure lldp on", "raw 0x5004 --u32 0=30", "show statistics"]
conf = [c for c in conf]
k = r.randrange(len(conf))
conf[k] = conf[k][: r.randrange(len(conf[k]) + 1)] + r.choice(["", " bogus", " 99999999999", "\x01"])
open(conf_out, "w").write("\n".join(conf) + "\n")
EOF
        for kind in platform startup; do
            if [ $kind = platform ]; then set -- --platform "$work/m.toml"; f=$work/m.toml
            else set -- --interface s0 --config "$work/m.conf"; f=$work/m.conf; fi
            # Refused at once, or serving its socket: then stopped.
            rm -f "$work/m.sock"
            out=$(timeout 20 ip netns exec "$ns_sw" "${norand[@]}" "$lldpd" --foreground --socket "$work/m.sock" "$@" 2>&1 &
                  p=$!
                  for _ in $(seq 1 100); do [ -S "$work/m.sock" ] && break; kill -0 $p 2>/dev/null || break; sleep 0.05; done
                  kill -TERM $p 2>/dev/null; wait $p; echo "exit $?")
            rc=${out##*exit }
            if grep -qE 'AddressSanitizer|ThreadSanitizer|LeakSanitizer|runtime error:' <<<"$out"; then
                fail "$kind mutation $i: sanitizer report"; echo "$out" | head -30
            elif [ "$rc" -ge 124 ]; then
                fail "$kind mutation $i: crash or hang (status $rc)"; cp "$f" "/tmp/l2g-soak-crash-$i.$kind"
            elif [ "$rc" -ne 0 ] && ! grep -qF "$f:" <<<"$out" && ! grep -q 'no interface named\|too many ports' <<<"$out"; then
                fail "$kind mutation $i: refused without naming the file and line: $(head -c 300 <<<"$out")"
            fi
            if [ "$rc" -eq 0 ]; then taken=$((taken + 1)); else refused=$((refused + 1)); fi
            [ "$(wc -L <<<"$out")" -le 1200 ] || fail "$kind mutation $i: a log line of $(wc -L <<<"$out") characters"
        done
    done
    echo "$label: $((3 * n)) churned neighbors, $rounds mutated file pairs ($taken files taken, $refused refused), $((SECONDS - t0)) s"
}

run_tree plain "${L2G_BUILD:-$ROOT/build}" 100
run_tree asan+ubsan "${L2G_BUILD_ASAN:-$ROOT/build-asan}" 25
run_tree tsan "${L2G_BUILD_TSAN:-$ROOT/build-tsan}" 25
[ "$failures" -eq 0 ] || { echo "soak: $failures failures"; exit 1; }
echo "soak: ok"
