#!/usr/bin/env bash
# The real daemon end to end, beyond the namespace tests that ctest runs in every tree:
#   - removes namespaces left by a namespace test that crashed (named l2gt<pid>-..., pid gone);
#   - l2g-lldpctl raw against a daemon in a namespace it creates here;
#   - cmake --install into a staging directory, and the systemd unit's syntax;
#   - the demo (scripts/demo.sh) on the plain tree.
# Needs root for the namespaces; without it that part is skipped with a message, and under CI=true
# it fails instead (a CI run must not pass on what it did not run).
# stage-trees: plain
set -euo pipefail
ROOT=${L2G_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}
BUILD=${L2G_BUILD:-$ROOT/build}
cd "$ROOT"

# Leftovers of crashed tests: only those whose test process is gone.
for ns in $(ip netns list 2>/dev/null | awk '{print $1}' | grep -E '^l2gt[0-9]+-' || true); do
    pid=${ns#l2gt}
    pid=${pid%%-*}
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "removing leftover namespace $ns"
        ip netns del "$ns" || true
    fi
done

work=$(mktemp -d /tmp/l2g-stage40.XXXXXX)
tag=l2gs40-$$
ns_sw=$tag-sw
ns_peer=$tag-peer
stop_tenths=50
source "$(dirname "$0")/../lib/netns.sh"
skip() {
    [ "${CI:-}" = true ] && fail "$* (CI=true: a stage that cannot run fails)"
    echo "SKIP: $*"
    exit 0
}

# ---- install rules
DESTDIR="$work/stage" cmake --install "$BUILD" --prefix /usr >/dev/null
for f in usr/sbin/l2g-lldpd lib/systemd/system/l2g-lldpd.service; do
    [ -e "$work/stage/$f" ] || [ -e "$work/stage/usr/$f" ] || fail "cmake --install did not install $f"
done
echo "install rules: ok"
if command -v systemd-analyze >/dev/null; then
    unit=$(find "$work/stage" -name l2g-lldpd.service | head -1)
    systemd-analyze verify "$unit" 2>&1 | grep -v -e 'not executable' -e 'No such file' || true
fi

# ---- l2g-lldpctl raw against a daemon in a namespace
if [ "$(id -u)" -ne 0 ]; then
    skip "l2g-lldpctl against the daemon needs root (network namespaces)"
fi
ctl=$BUILD/cli/l2g-lldpctl
lldpd=$BUILD/daemon/l2g-lldpd
[ -x "$lldpd" ] || fail "$lldpd was not built"
if [ ! -x "$ctl" ]; then
    skip "$ctl was not built"
fi
if ! netns_add "$ns_sw" 2>/dev/null; then
    skip "cannot create network namespaces here"
fi
netns_add "$ns_peer"
ip link add s0 netns "$ns_sw" type veth peer name p0 netns "$ns_peer"
ip -n "$ns_sw" link set s0 up
ip -n "$ns_peer" link set p0 up

sock=$work/sw.sock
spawn_in "$ns_sw" "$work/pid" "$work/daemon.log" "$lldpd" --foreground --socket "$sock" --interface s0:ge1 ||
    { cat "$work/daemon.log"; fail "the daemon did not start"; }
wait_for 50 test -S "$sock" || { cat "$work/daemon.log"; fail "the daemon did not create its socket"; }

out=$("$ctl" --socket "$sock" raw 0x5201)
echo "$out" | head -1 | grep -qx 'result 0' || fail "raw 0x5201: $out"
block=$(echo "$out" | sed -n 2p)
[ "${#block}" -eq $((6 + 7688)) ] || fail "raw 0x5201: the block line has ${#block} characters"
case "$block" in "block 01000000"*) ;; *) fail "the built-in configuration did not switch the agent on: ${block:0:20}";; esac
"$ctl" --socket "$sock" raw 0x5002 --u8 0=4 --u32 4=0 | grep -qx 'result 0' || fail "raw 0x5002"
"$ctl" --socket "$sock" raw 0x5002 --u8 0=4 --u32 4=99 | grep -qx 'result 29' || fail "raw 0x5002 on port 99"
if "$ctl" --socket "$work/none.sock" raw 0x5201 >/dev/null 2>&1; then
    fail "l2g-lldpctl reported success without a daemon"
fi
grep -q 'audit: uid=0 pid=[0-9]* command SKI_LLDP_PORT_SET (0x5002) result 0' "$work/daemon.log" ||
    fail "no audit line for the write"
echo "l2g-lldpctl raw against l2g-lldpd: ok"

# ---- the demo, on the tree built already; as root it must not need sudo (a sudo that fails
# stands in for a machine without it)
mkdir "$work/nosudo"
printf '#!/bin/sh\necho "sudo called: $*" >&2\nexit 1\n' >"$work/nosudo/sudo"
chmod +x "$work/nosudo/sudo"
PATH=$work/nosudo:$PATH L2G_DEMO_BUILD=$BUILD bash "$ROOT/scripts/demo.sh" >"$work/demo.log" 2>&1 ||
    { cat "$work/demo.log"; fail "the demo failed"; }
grep -q 'host0' "$work/demo.log" || { cat "$work/demo.log"; fail "the demo did not show lldpd as a neighbor"; }
echo "demo: ok"
