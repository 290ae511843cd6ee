#!/usr/bin/env bash
# Idle cost: l2g-lldpd and Debian's lldpd, each alone in turn on the same veth ports, inside network
# namespaces created (and removed, also on failure) here.
#
#   bench/idle/idle.sh [--build DIR] [--ports N] [--seconds S] [--rounds R] [--warmup W] [--tx-pass]
#
# Setup: a switch namespace with ports s0..s(N-1) (default 64), each joined to p<i> in a peer
# namespace where nothing runs, so neither daemon learns a neighbor; both run their default
# configuration (every port sending and receiving, a 30 s interval). Each round starts each daemon
# alone (the order alternates between rounds), lets it settle for W s (default 5) and then watches it
# for S s (default 30, a whole transmit interval):
#   own CPU      the time on CPU of every thread of the daemon's processes (lldpd: the monitor
#                and its worker), from /proc/PID/task/*/schedstat, the kernel's work inside the
#                threads' system calls included;
#   wakeups      the threads' voluntary and involuntary context switches (/proc/PID/task/*/status);
#   timers       the kernel timers (timer_list and hrtimer) the daemon caused, counted from a trace
#                of the timer tracepoints in an ftrace instance of this script's own (all CPUs,
#                clock mono, read while it runs). A timer belongs to the thread that last armed it
#                from task context (a system call: a sleep, a poll with a timeout, a packet ring's
#                block timer armed when the ring is set up); a timer re-armed from its own expiry,
#                in interrupt context, keeps its owner. Every expiry inside the window counts for
#                its owner, so the other work on a shared machine stays out of the figure, unlike a
#                system-wide count against a baseline.
#   timer work   the kernel's time in those timers' handlers, from each expire_entry to its
#                expire_exit on the same CPU. Not included: the interrupt entry and the softirq
#                dispatch around them, and the waking of an idle CPU; the expiry count stands
#                for those (each costs about the same for both daemons).
# Printed per round and daemon, with the threads and timer functions behind the figures, then the
# medians and the median of the per-round ratios. Goal: own CPU plus timer work at most lldpd's.
#
# With --tx-pass, the transmit pass instead: each daemon sends on every port every second (interval
# 1 s, no delay) and the entries and exits of its threads' send system calls (sendto, sendmsg,
# write to a socket) are traced for S s (default 10) in the same kind of instance. Sends closer
# than 100 ms to each other make one pass; a pass that sent on every port spans from its first
# send's entry to its last send's exit. Printed: the median pass of each round and daemon, the
# median system call, and the median of the per-round ratios. Goal: at most lldpd's pass.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$ROOT/build
PORTS=64
SECONDS_=
ROUNDS=3
WARMUP=5
TXPASS=0
while [ $# -gt 0 ]; do
    case "$1" in
        --build) BUILD=$2; shift 2 ;;
        --ports) PORTS=$2; shift 2 ;;
        --seconds) SECONDS_=$2; shift 2 ;;
        --rounds) ROUNDS=$2; shift 2 ;;
        --warmup) WARMUP=$2; shift 2 ;;
        --tx-pass) TXPASS=1; shift ;;
        *) echo "usage: $0 [--build DIR] [--ports N] [--seconds S] [--rounds R] [--warmup W] [--tx-pass]" >&2; exit 2 ;;
    esac
done
[ -n "$SECONDS_" ] || { [ "$TXPASS" = 1 ] && SECONDS_=10 || SECONDS_=30; }
[ "$(id -u)" -eq 0 ] || { echo "needs root (network namespaces, tracing)" >&2; exit 1; }
L2G=$BUILD/daemon/l2g-lldpd
[ -x "$L2G" ] || { echo "build l2g-lldpd first: ninja -C $BUILD l2g-lldpd" >&2; exit 1; }
command -v lldpd >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y lldpd >/dev/null
TRACEFS=/sys/kernel/tracing
[ -d "$TRACEFS/instances" ] || mount -t tracefs nodev "$TRACEFS" 2>/dev/null || true
[ -d "$TRACEFS/instances" ] || { echo "no tracefs at $TRACEFS" >&2; exit 1; }
PY=$ROOT/bench/idle/idle.py

tag=l2gidle-$$
ns_sw=$tag-sw
ns_peer=$tag-peer
work=$(mktemp -d /tmp/l2g-idle.XXXXXX)
chmod 711 "$work"   # lldpcli drops privileges before it reaches lldpd's socket in here
inst=$TRACEFS/instances/$tag
stop_tenths=80   # both daemons send their shutdown LLDPDUs on 64 ports before they go
source "$(dirname "$0")/../../scripts/lib/netns.sh"
on_exit() { [ -d "$inst" ] && rmdir "$inst" 2>/dev/null; true; }

netns_add "$ns_sw"
netns_add "$ns_peer"
veth_ports "$ns_sw" s "$ns_peer" p "$PORTS"

mkdir "$inst"
echo mono >"$inst/trace_clock"
echo 4096 >"$inst/buffer_size_kb"
echo 0 >"$inst/options/hash-ptr"   # real addresses: the expiry filters name them
if [ "$TXPASS" = 0 ]; then
    for e in timer_start hrtimer_start; do
        # Armed from a system call: not in an interrupt (0x08, 0x10) or NMI (0x40), not the idle task.
        echo 'common_pid != 0 && !(common_flags & 0x58)' >"$inst/events/timer/$e/filter"
        echo 1 >"$inst/events/timer/$e/enable"
    done
fi

spawn() {   # NAME command...: in the switch namespace; sets $pid
    spawn_in "$ns_sw" "$work/$1.pid" "$work/$1.log" "${@:2}" || { echo "could not start $1" >&2; exit 1; }
    pid=$spawned
}

start_l2g() {   # [startup file]
    local i args=()
    for ((i = 0; i < PORTS; i++)); do args+=(--interface "s$i"); done
    [ -n "${1:-}" ] && args+=(--config "$1")
    spawn l2g "$L2G" --foreground --socket "$work/l2g.sock" "${args[@]}"
    wait_for 100 test -S "$work/l2g.sock" || { cat "$work/l2g.log"; echo "l2g-lldpd did not start" >&2; exit 1; }
}

start_lldpd() {
    local i list=s0
    for ((i = 1; i < PORTS; i++)); do list="$list,s$i"; done
    spawn lldpd lldpd -d -I "$list" -u "$work/lldpd.sock" -p "$work/lldpd-own.pid" -O /dev/null
    wait_for 100 ip netns exec "$ns_sw" lldpcli -u "$work/lldpd.sock" show configuration ||
        { cat "$work/lldpd.log"; echo "lldpd did not start" >&2; exit 1; }
}

lost_events() {
    local n=0 c v
    for c in "$inst"/per_cpu/cpu*/stats; do
        v=$(awk '/^overrun:/ {print $2}' "$c")
        n=$((n + ${v:-0}))
    done
    echo "$n"
}

tids_of() {   # pid: every thread of the process and of its children
    local p t
    for p in "$1" $(cat /proc/"$1"/task/*/children 2>/dev/null); do
        for t in /proc/"$p"/task/*; do echo -n " ${t##*/}"; done
    done
}

one() {   # round impl
    local rnd=$1 impl=$2 mark=$tag-$1-$2 tracer e
    echo 0 >"$inst/tracing_on"
    for e in timer_expire_entry timer_expire_exit hrtimer_expire_entry hrtimer_expire_exit; do
        echo 0 >"$inst/events/timer/$e/enable"
    done
    : >"$inst/trace"
    rm -f "$work/armed"
    # The reader runs from before the daemon starts: the timers it arms at start-up (a packet
    # ring's block timer) must be seen armed from its threads.
    timeout $((WARMUP + SECONDS_ + 60)) python3 "$PY" trace --pipe "$inst/trace_pipe" --inst "$inst" \
        --mark "$mark" --armed "$work/armed" ${IDLE_DEBUG:+--debug} >"$work/trace.json" &
    tracer=$!
    pids+=("$tracer")
    echo 1 >"$inst/tracing_on"
    case "$impl" in
        l2g) start_l2g ;;
        lldpd) start_lldpd ;;
    esac
    sleep "$WARMUP"
    echo "$mark-arm$(tids_of "$pid")" >"$inst/trace_marker"
    wait_for 100 test -e "$work/armed" || { echo "the trace reader did not follow the timers" >&2; exit 1; }
    python3 "$PY" threads --pid "$pid" >"$work/before.json"
    echo "$mark-start" >"$inst/trace_marker"
    sleep "$SECONDS_"
    echo "$mark-stop" >"$inst/trace_marker"
    python3 "$PY" threads --pid "$pid" >"$work/after.json"
    wait "$tracer" || true
    forget_pid "$tracer"
    echo 0 >"$inst/tracing_on"
    python3 "$PY" round --impl "$impl" --round "$rnd" --before "$work/before.json" --after "$work/after.json" \
        --trace "$work/trace.json" --seconds "$SECONDS_" --lost "$(lost_events)" >>"$work/results.jsonl"
    stop_all
}

# The send system calls of the daemon's threads for S s, then its passes.
tx_one() {   # round impl
    local rnd=$1 impl=$2 e filter=""
    case "$impl" in
        l2g) start_l2g "$work/tx.conf" ;;
        lldpd)
            start_lldpd
            ip netns exec "$ns_sw" lldpcli -u "$work/lldpd.sock" configure lldp tx-interval 1 >/dev/null ;;
    esac
    sleep "$WARMUP"
    for t in $(tids_of "$pid"); do filter="${filter:+$filter || }common_pid == $t"; done
    for e in sendto sendmsg write; do
        if [ "$e" = write ]; then
            echo "fd > 2 && ($filter)" >"$inst/events/syscalls/sys_enter_$e/filter"
        else
            echo "$filter" >"$inst/events/syscalls/sys_enter_$e/filter"
        fi
        echo "$filter" >"$inst/events/syscalls/sys_exit_$e/filter"
        echo 1 >"$inst/events/syscalls/sys_enter_$e/enable"
        echo 1 >"$inst/events/syscalls/sys_exit_$e/enable"
    done
    : >"$inst/trace"
    echo 1 >"$inst/tracing_on"
    sleep "$SECONDS_"
    echo 0 >"$inst/tracing_on"
    cat "$inst/trace" >"$work/tx.trace"
    for e in sendto sendmsg write; do
        echo 0 >"$inst/events/syscalls/sys_enter_$e/enable"
        echo 0 >"$inst/events/syscalls/sys_exit_$e/enable"
    done
    python3 "$PY" tx-passes --trace "$work/tx.trace" --impl "$impl" --round "$rnd" --ports "$PORTS" \
        >>"$work/results.jsonl"
    stop_all
}

if [ "$TXPASS" = 1 ]; then
    printf '%s\n' "configure port all mode rxtx tlvs all pvid-tlv on" "configure lldp tx-interval 1 tx-delay 0" \
        "configure lldp on" >"$work/tx.conf"   # the built-in configuration, sending every second
    echo "== transmit pass: $PORTS ports, an LLDPDU per port and second, $ROUNDS rounds of $SECONDS_ s per daemon"
    for ((r = 1; r <= ROUNDS; r++)); do
        if ((r % 2)); then order="l2g lldpd"; else order="lldpd l2g"; fi
        for impl in $order; do tx_one "$r" "$impl"; done
    done
    python3 "$PY" tx-report --results "$work/results.jsonl"
    exit 0
fi

echo "== idle: $PORTS ports, $ROUNDS rounds of $SECONDS_ s per daemon (after $WARMUP s to settle)"
for ((r = 1; r <= ROUNDS; r++)); do
    if ((r % 2)); then order="l2g lldpd"; else order="lldpd l2g"; fi
    for impl in $order; do one "$r" "$impl"; done
done
python3 "$PY" report --results "$work/results.jsonl"
