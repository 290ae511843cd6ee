#!/usr/bin/env bash
# The daemon's log lines go through l2g::log_printf (platform/linux/linux_log.h): a bare syslog(3)
# call would reach the system log but not standard error in foreground runs, and openlog with
# LOG_PERROR would write unstamped lines that can land inside console lines.
# Usage: log_calls.sh SOURCE_DIR
set -euo pipefail
cd "${1:?usage: log_calls.sh SOURCE_DIR}"
found=$(grep -nE '(^|[^_[:alnum:]])(v?syslog|openlog)[[:space:]]*\(' daemon/*.cpp daemon/*/*.cpp mgmt/*.cpp platform/linux/*.cpp |
        grep -v '^platform/linux/linux_log.cpp:' || true)
if [ -n "$found" ]; then
    echo "log through l2g::log_printf, not syslog(3) directly:"
    echo "$found"
    exit 1
fi
echo "every log line goes through the one writer: ok"
