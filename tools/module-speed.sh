#!/usr/bin/env bash
# CPU time of rendering stereo 48 kHz audio (120 s by default) through the
# 64-bit Linux VST3 module natively and through the 64-bit Windows VST3 module
# under wine64, side by side, for a few settings; prints a table with both
# times and the ratio Windows / Linux. The time is the rendering thread's
# alone, from the first block to the last.
# Usage: tools/module-speed.sh [ROUNDS [SECONDS]]
# Each round runs the Linux and then the Windows program once; the table
# keeps each setting's least time over the rounds (default 3), since the
# machine is shared. Needs build/x64 and build/win64 configured (see
# tools/test.sh); builds the two render programs itself.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds="${1:-3}"
seconds="${2:-120}"

for config in x64 win64; do
    if [ ! -f "build/$config/CMakeCache.txt" ]; then
        echo "build/$config is not configured; tools/test.sh shows how" >&2
        exit 1
    fi
    cmake --build "build/$config" -j "${BRENNIK_JOBS:-$(nproc)}" --target vst3_module_render \
        > "build/$config.module-speed.log" 2>&1 || { tail -n 20 "build/$config.module-speed.log"; exit 1; }
done

linux=(build/x64/tests/render/vst3_module_render)
windows=(tools/wine-run.sh "$PWD/build/win64/wine" build/win64/tests/render/vst3_module_render.exe)
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

echo "load before: $(cut -d ' ' -f 1-3 /proc/loadavg)"
for round in $(seq "$rounds"); do
    "${linux[@]}" speed "$seconds" 1 >> "$results/linux"
    "${windows[@]}" speed "$seconds" 1 >> "$results/windows"
done
echo "load after: $(cut -d ' ' -f 1-3 /proc/loadavg)"

# Lines "setting cpu-seconds wall-seconds"; the least CPU time per setting and platform.
awk -v seconds="$seconds" -v rounds="$rounds" '
    FNR == 1 { platform++ }
    {
        if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 }
        key = $1 SUBSEP platform
        if (!(key in best) || $2 < best[key]) best[key] = $2
    }
    END {
        printf "\n%s s of stereo 48 kHz audio, least CPU time of %s rounds\n\n", seconds, rounds
        printf "| setting | Linux x64 VST3 (s) | Windows x64 VST3 under wine64 (s) | Windows / Linux |\n"
        printf "|---|---|---|---|\n"
        for (i = 1; i <= n; i++) {
            l = best[order[i] SUBSEP 1]; w = best[order[i] SUBSEP 2]
            printf "| %s | %.2f | %.2f | %.2f |\n", order[i], l, w, (l > 0 ? w / l : 0)
        }
    }' "$results/linux" "$results/windows"
