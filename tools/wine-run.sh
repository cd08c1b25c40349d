#!/usr/bin/env bash
# Runs a 64-bit Windows program under Wine, headless, in the prefix given as
# the first argument (created on first use).
# Usage: tools/wine-run.sh PREFIX PROGRAM [ARGS...]
set -euo pipefail
export WINEPREFIX="$1"; shift
export WINEDEBUG=-all
# No Mono or Gecko installer dialogs; the tests need neither.
export WINEDLLOVERRIDES="mscoree=;mshtml="
# A crash prints Wine's backtrace and ends the program: under a display Wine's
# debugger would otherwise wait in its crash dialog until the test times out.
crash_setting='"ShowCrashDialog"=dword:00000000'
if ! grep -qs "$crash_setting" "$WINEPREFIX/user.reg"; then
    mkdir -p "$WINEPREFIX"
    (
        flock 9
        if [ ! -f "$WINEPREFIX/system.reg" ]; then
            wineboot --init > /dev/null 2>&1
        fi
        if ! grep -qs "$crash_setting" "$WINEPREFIX/user.reg"; then
            wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f > /dev/null 2>&1
        fi
        wineserver --wait
    ) 9> "$WINEPREFIX.lock"
fi
exec wine "$@"
