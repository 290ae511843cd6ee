#!/usr/bin/env bash
# The LLDP MIBs end to end: snmpd as AgentX master, l2g-lldpd --agentx and Debian's lldpd in
# network namespaces (tests/integration/snmp_netns.sh). Needs root; the script skips without it (and fails
# under CI=true).
# stage-trees: plain
set -euo pipefail
ROOT=${L2G_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}
exec bash "$ROOT/tests/integration/snmp_netns.sh" "${L2G_BUILD:-$ROOT/build}"
