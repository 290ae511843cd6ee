#!/usr/bin/env bash
# l2g-lldpctl end to end: every tests/integration/cli_*.sh against the plain tree, in network
# namespaces each script creates and removes. Needs root; the scripts skip without it (and fail
# under CI=true).
# stage-trees: plain
set -euo pipefail
ROOT=${L2G_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}
BUILD=${L2G_BUILD:-$ROOT/build}
rc=0
for t in "$ROOT"/tests/integration/cli_*.sh; do
    [ -e "$t" ] || continue
    echo "== $(basename "$t")"
    bash "$t" "$BUILD" || rc=1
done
exit "$rc"
