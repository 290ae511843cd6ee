#!/usr/bin/env bash
# The direction of the dependencies between the source folders, from their #include "..." lines
# and the libraries the CMake files link:
#
#   api/      <- proto/, ski/, module/, cmdlang/, mgmt/, include/ <- daemon/, cli/
#   platform/ includes nothing from another folder; the agent and the daemon use it
#   cli/      only api/, cmdlang/, mgmt/ and its own; its libraries do not link the agent
#
# and no loop between folders. Tests, benchmarks, fuzz targets and the simulated switch's demo
# program sit above everything and are not checked.
#
#   scripts/check_deps.sh [ROOT]     # the tree at ROOT (default: this script's tree)
#   scripts/check_deps.sh --self-test
set -euo pipefail

# What each folder may include besides itself.
declare -A allowed=(
  [api]=""
  [include]="api"
  [platform]=""
  [proto]="api include platform"
  [ski]="api include platform proto"
  [module]="api include platform proto ski"
  [cmdlang]="api"
  [mgmt]="api"
  [daemon]="api include platform proto ski module cmdlang mgmt"
  [cli]="api cmdlang mgmt"
)
# Libraries whose targets are defined in a folder's CMakeLists.txt may not link these.
declare -A forbidden_libs=(
  [cmdlang]="l2g_lldp l2g_sim l2g_platform l2g_mgmt l2g_ctl l2g_daemon_core"
  [mgmt]="l2g_lldp l2g_sim l2g_platform l2g_cmdlang l2g_ctl l2g_daemon_core"
  [cli]="l2g_lldp l2g_sim l2g_platform l2g_linux l2g_daemon_core"
)

check() {
  local root=$1 fails=0 edges
  edges=$(mktemp)
  while IFS= read -r -d '' file; do
    local rel=${file#"$root"/} folder
    folder=${rel%%/*}
    case $rel in
      */*) ;;
      *) continue ;;
    esac
    case $rel in
      tests/* | bench/* | fuzz/* | */tests/* | */fuzz/* | platform/sim/demo/*) continue ;;
    esac
    if [[ ! -v allowed[$folder] ]]; then
      echo "check_deps: $rel: folder $folder/ has no place in the dependency order (add it to scripts/check_deps.sh)"
      fails=1
      continue
    fi
    while IFS= read -r inc; do
      [[ $inc == */* ]] || continue   # beside the file
      local to=${inc%%/*}
      [[ $to == "$folder" ]] && continue
      [[ -v allowed[$to] || -d $root/$to ]] || continue   # a system header that holds a slash
      if [[ " ${allowed[$folder]} " != *" $to "* ]]; then
        echo "check_deps: $rel includes $inc: $folder/ may not depend on $to/"
        fails=1
      fi
      echo "$folder $to" >>"$edges"
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
  done < <(find "$root" -mindepth 1 \( -name 'build*' -o -name '.*' \) -prune -o \
                \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cpp' \) -print0)
  if ! tsort "$edges" >/dev/null 2>"$edges.loop"; then
    echo "check_deps: the folders depend on each other in a loop:"
    cat "$edges.loop"
    fails=1
  fi
  rm -f "$edges" "$edges.loop"

  local dir lib
  for dir in "${!forbidden_libs[@]}"; do
    local cm=$root/$dir/CMakeLists.txt
    [[ -f $cm ]] || continue
    # Folder tests link the shared test fixtures (and with them the agent) by l2g_folder_tests.
    local links
    links=$(tr '\n' ' ' <"$cm" | grep -o 'target_link_libraries([^)]*)' || true)
    for lib in ${forbidden_libs[$dir]}; do
      if grep -qw -- "$lib" <<<"$links"; then
        echo "check_deps: $dir/CMakeLists.txt links $lib: $dir/ may not depend on it"
        fails=1
      fi
    done
  done
  return $fails
}

self_test() {
  local t rc=0
  t=$(mktemp -d)
  tmp_dir=$t
  mkdir -p "$t/api" "$t/cli" "$t/cmdlang" "$t/proto/lldp" "$t/platform/linux" "$t/cli/tests"
  echo '#include "api/a.h"' >"$t/cmdlang/c.cpp"
  echo '#include "proto/lldp/x.h"' >"$t/cli/tests/t.cpp"          # tests may
  echo '#include "platform/platform.h"' >"$t/platform/linux/linux_backend.cpp"
  echo 'target_link_libraries(l2g_ctl PUBLIC l2g_cmdlang)' >"$t/cli/CMakeLists.txt"
  check "$t" >"$t/out" || { echo "self-test: a sound tree was refused:"; cat "$t/out"; return 1; }
  # Each fault alone must be found.
  local -a faults=(
    'cli/x.cpp|#include "proto/lldp/lldp_state.h"'
    'cmdlang/y.h|  #  include "ski/ski_lldp.h"'
    'platform/z.cpp|#include "module/l2g_module.h"'
    'api/w.h|#include "cmdlang/cmdlang.h"'
    'newfolder/v.cpp|#include "api/a.h"'
    'cli/CMakeLists.txt|target_link_libraries(l2g_ctl PUBLIC l2g_cmdlang
        l2g_lldp)'
  )
  local f
  for f in "${faults[@]}"; do
    local path=${f%%|*} text=${f#*|} keep=""
    mkdir -p "$t/$(dirname "$path")"
    [[ -f $t/$path ]] && keep=$(cat "$t/$path")
    printf '%s\n' "$text" >"$t/$path"
    if check "$t" >"$t/out"; then
      echo "self-test: not found: $path: $text"
      rc=1
    fi
    if [[ -n $keep ]]; then printf '%s\n' "$keep" >"$t/$path"; else rm -f "$t/$path"; fi
    rm -rf "$t/newfolder"
  done
  # A loop between two folders whose arrows would each be allowed on their own.
  allowed[cmdlang]="api mgmt"
  allowed[mgmt]="api cmdlang"
  echo '#include "mgmt/m.h"' >"$t/cmdlang/l.cpp"
  mkdir -p "$t/mgmt"
  echo '#include "cmdlang/c.h"' >"$t/mgmt/l.cpp"
  if check "$t" >"$t/out"; then
    echo "self-test: a loop was not found"
    rc=1
  fi
  [[ $rc == 0 ]] && echo "check_deps self-test: every fault found"
  return $rc
}

tmp_dir=""
trap '[[ -z $tmp_dir ]] || rm -rf "$tmp_dir"' EXIT
if [[ ${1:-} == --self-test ]]; then
  self_test
  exit
fi
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
if check "$root"; then
  echo "check_deps: the dependency direction holds"
else
  exit 1
fi
