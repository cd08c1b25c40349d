#!/usr/bin/env bash
# Runs a 64-bit Windows program under Wine, headless, in the prefix given as
# the first argument (created on first use).
# Usage: tools/wine-run.sh PREFIX PROGRAM [ARGS...]
set -euo pipefail
export WINEPREFIX="$1"; shift
export WINEDEBUG=-all
# No Mono or Gecko installer dialogs; the tests need neither.
export WINEDLLOVERRIDES="mscoree=;mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    (
        flock 9
        if [ ! -f "$WINEPREFIX/system.reg" ]; then
            wineboot --init > /dev/null 2>&1
            wineserver --wait
        fi
    ) 9> "$WINEPREFIX.lock"
fi
exec wine "$@"
