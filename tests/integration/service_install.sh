#!/usr/bin/env bash
# The service as a package would ship it: cmake --install into a staging root, then the unit
# checked offline (no service manager is needed, none is started):
#   - the unit needs no file that the install does not provide, and is Type=notify;
#   - it keeps the host's name namespace (renames must reach the LLDPDUs);
#   - systemd-analyze verify accepts it with the staged program in the place of /usr/sbin's;
#   - systemd-analyze security --offline=yes rates its exposure at most L2G_MAX_EXPOSURE (3.0).
# Usage: service_install.sh BUILD_DIR
set -euo pipefail
BUILD=${1:?usage: service_install.sh BUILD_DIR}
MAX_EXPOSURE=${L2G_MAX_EXPOSURE:-3.0}
work=$(mktemp -d /tmp/l2g-service.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

stage=$work/stage
DESTDIR=$stage "${CMAKE:-cmake}" --install "$BUILD" --prefix /usr >/dev/null
unit=$stage/usr/lib/systemd/system/l2g-lldpd.service
for f in usr/sbin/l2g-lldpd usr/lib/systemd/system/l2g-lldpd.service usr/share/man/man8/l2g-lldpd.8 \
         usr/share/doc/l2g-lldp/examples/platform.example.toml; do
    [ -e "$stage/$f" ] || fail "cmake --install did not install /$f"
done
[ -x "$stage/usr/sbin/l2g-lldpd" ] || fail "/usr/sbin/l2g-lldpd is not executable"
echo "installed into a staging root: ok"

# The staged program finds its modules where the install put them: with --agentx or --metrics it
# gets past loading the module and stops at the missing platform file, before it touches a
# network interface.
for m in "snmp --agentx $work/agentx" "metrics --metrics 127.0.0.1:0"; do
    read -r name option value <<<"$m"
    module=$(cd "$stage" && find usr -path "*/l2g-lldp/$name.so")
    [ -n "$module" ] || fail "cmake --install did not install the $name module (l2g-lldp/$name.so)"
    out=$("$stage/usr/sbin/l2g-lldpd" --foreground "$option" "$value" --socket "$work/s.sock" \
          --platform "$work/no-such-platform.toml" 2>&1 >/dev/null) && fail "the staged daemon started"
    case "$out" in
        *no-such-platform.toml*) ;;
        *) fail "the staged daemon did not load /$module: $out" ;;
    esac
    echo "the staged daemon loads /$module for $option: ok"
done

# Every file the unit names must be installed, or optional ("-" prefix).
value() { sed -n "s/^$1=//p" "$unit"; }
[ "$(value Type)" = notify ] || fail "Type=$(value Type), not notify"
grep -q '^ProtectHostname=yes' "$unit" && fail "ProtectHostname=yes hides host name changes from the LLDPDUs"
for key in ExecStart ExecStartPre ExecStartPost EnvironmentFile ConfigurationDirectory; do
    for word in $(value "$key"); do
        case "$word" in
            -/*) ;;                                # optional
            +/*) word=${word#+} ;&
            /*)
                case "$word" in
                    /run/*) ;;                     # made at run time (RuntimeDirectory=, the socket)
                    /usr/*|/etc/*)                 # a fresh machine has only what the install put there
                        [ -e "$stage$word" ] || fail "$key= names $word, which the install does not provide" ;;
                    *) [ -e "$word" ] || fail "$key= names $word, which this system does not have" ;;
                esac ;;
        esac
    done
done
echo "the unit needs no file written by hand: ok"

if ! command -v systemd-analyze >/dev/null; then
    echo "SKIP: systemd-analyze is not installed (Debian package systemd)"
    exit 0
fi
# verify looks for the programs on this machine: point the unit at the staged one.
mkdir "$work/verify"
sed "s#^ExecStart=/usr/sbin/l2g-lldpd#ExecStart=$stage/usr/sbin/l2g-lldpd#" "$unit" >"$work/verify/l2g-lldpd.service"
out=$(systemd-analyze verify "$work/verify/l2g-lldpd.service" 2>&1) || fail "systemd-analyze verify: $out"
[ -z "$out" ] || fail "systemd-analyze verify warns: $out"
echo "systemd-analyze verify: ok"

report=$(systemd-analyze security --offline=yes "$unit" 2>&1) || fail "systemd-analyze security: $report"
line=$(echo "$report" | grep 'Overall exposure level') || fail "no exposure level in: $report"
echo "$line"
score=$(echo "$line" | sed -n 's/.*: \([0-9][0-9.]*\) .*/\1/p')
[ -n "$score" ] || fail "cannot read the score of: $line"
awk -v s="$score" -v m="$MAX_EXPOSURE" 'BEGIN { exit !(s <= m) }' ||
    fail "exposure $score is above $MAX_EXPOSURE; the items at fault:
$(echo "$report" | grep '✗')"
echo "exposure $score (at most $MAX_EXPOSURE): ok"
