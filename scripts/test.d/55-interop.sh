#!/usr/bin/env bash
# l2g-lldpd against Debian's ladvd and lldpad in network namespaces
# (tests/integration/interop_netns.sh). Needs root; the script skips without it (and fails under
# CI=true, as it does when a peer is not installed: scripts/packages.txt installs them).
# stage-trees: plain
set -euo pipefail
ROOT=${L2G_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}
exec bash "$ROOT/tests/integration/interop_netns.sh" "${L2G_BUILD:-$ROOT/build}"
