#!/usr/bin/env bash
# Installs what is missing, builds the simulated-switch demo and runs it: the agent loads on a
# simulated 28-port switch, runs its threads for a few virtual seconds and unloads.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build -j"$(nproc 2>/dev/null || echo 2)" l2g-sim-demo
./build/l2g-sim-demo
