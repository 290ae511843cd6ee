# shellcheck shell=bash
# Network namespaces and the processes in them, for the scripts that run daemons side by side.
# Sourced (bash); the script then records what it makes, and the exit trap undoes it:
#   made     namespaces this script created: removed on exit (netns_add records them)
#   pids     processes this script started, newest last: stopped on exit, newest first
#   work     a temporary folder, if set: removed on exit
#   stop_tenths      how long stop_pid waits after SIGTERM before SIGKILL (tenths of a second)
#   log_tail_lines   on a failing exit, the last lines of each $work/*.log are printed (0: none)
#   on_exit          a function the script may define: called with the exit status, after the
#                    processes are stopped and the namespaces removed, before $work goes
# Only recorded PIDs are ever signalled, and a PID is forgotten once it has stopped.

made=()
pids=()
stop_tenths=${stop_tenths:-30}
log_tail_lines=${log_tail_lines:-0}

fail() { echo "FAIL: $*" >&2; exit 1; }
ok() { echo "ok: $*"; }

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
    local n=$1
    shift
    for _ in $(seq 1 "$n"); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

netns_add() {   # name
    ip netns add "$1" || return
    made+=("$1")
}

# veth_ports NS_A PREFIX_A NS_B PREFIX_B COUNT: COUNT veth pairs, PREFIX_A<i> in NS_A joined to
# PREFIX_B<i> in NS_B, every end up.
veth_ports() {
    local i
    for ((i = 0; i < $5; i++)); do
        ip link add "$2$i" netns "$1" type veth peer name "$4$i" netns "$3" || return
        ip -n "$1" link set "$2$i" up && ip -n "$3" link set "$4$i" up || return
    done
}

forget_pid() {   # pid
    local i
    for i in "${!pids[@]}"; do [ "${pids[$i]}" = "$1" ] && unset 'pids[i]'; done
    pids=("${pids[@]}")
}

# SIGTERM, up to $2 (default stop_tenths) tenths of a second to go, then SIGKILL.
stop_pid() {   # pid [tenths]
    local pid=$1 n=${2:-$stop_tenths}
    [ -n "$pid" ] || return 0
    if kill -0 "$pid" 2>/dev/null; then
        kill -TERM "$pid" 2>/dev/null || true
        local t
        for ((t = 0; t < n; t++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        if kill -0 "$pid" 2>/dev/null; then
            echo "$(cat /proc/"$pid"/comm 2>/dev/null) ($pid) did not stop within $((n / 10)).$((n % 10)) s: killed" >&2
            kill -KILL "$pid" 2>/dev/null || true
        fi
    fi
    forget_pid "$pid"
}

stop_all() {
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do stop_pid "${pids[$i]}"; done
    pids=()
}

netns_del_all() {
    local ns
    for ns in "${made[@]}"; do ip netns del "$ns" 2>/dev/null; done
    made=()
}

# Starts a command inside a namespace and records the command's own PID in $spawned and in pids
# (the shell writes its PID to the file, then execs the command). Fails if no PID shows within 5 s.
spawn_in() {   # namespace, pid file, log, command...
    local ns=$1 pidfile=$2 log=$3
    shift 3
    rm -f "$pidfile"   # a restart must not read the PID of the run before
    ip netns exec "$ns" sh -c 'echo $$ >"$0"; exec "$@"' "$pidfile" "$@" </dev/null >"$log" 2>&1 &
    local ip_pid=$!
    spawned=""
    wait_for 50 test -s "$pidfile" && spawned=$(cat "$pidfile")
    # The ip process first (if it forked), then the command it waits for.
    [ "$ip_pid" = "$spawned" ] || pids+=("$ip_pid")
    [ -n "$spawned" ] || return 1
    pids+=("$spawned")
}

netns_cleanup() {   # [exit status: given for a signal, which must not end in success]
    local rc=${1:-$?}
    set +e
    trap - EXIT INT TERM HUP   # once, also when a signal led here
    stop_all
    wait 2>/dev/null
    netns_del_all
    if [ "$rc" -ne 0 ] && [ "$log_tail_lines" -gt 0 ] && [ -n "${work:-}" ]; then
        local f
        for f in "$work"/*.log; do [ -f "$f" ] && { echo "---- $f"; tail -"$log_tail_lines" "$f"; }; done
    fi
    declare -F on_exit >/dev/null && on_exit "$rc"
    [ -n "${work:-}" ] && rm -rf "$work"
    exit "$rc"
}
trap netns_cleanup EXIT
trap 'netns_cleanup 129' HUP
trap 'netns_cleanup 130' INT
trap 'netns_cleanup 143' TERM
