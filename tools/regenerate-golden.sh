#!/usr/bin/env bash
# Rewrites the golden data after a deliberate change: the engine's vectors
# (tests/golden/engine) and the editor's reference pictures
# (tests/golden/editor), then checks them in every configuration that is
# built. Every build gives the same engine bits, so one set serves all: the
# check under qemu-i386 (and under Wine, when the 64-bit Windows build is
# built) says so each time; the pictures agree within the editor test's
# tolerance. Look at every changed picture.
# Usage: tools/regenerate-golden.sh   (build the unit_tests target first)
set -euo pipefail
cd "$(dirname "$0")/.."
filter='Cases/EngineGolden.*:States/EditorGolden.*'

run() { # config, then extra environment
    local config="$1"; shift
    local runner=() program="build/$config/tests/unit_tests"
    [[ "$config" == x86 ]] && runner=(qemu-i386 -L /)
    [[ "$config" == win64 ]] && runner=(tools/wine-run.sh "$PWD/build/win64/wine") && program+=.exe
    env "$@" "${runner[@]}" "$program" --gtest_filter="$filter" --gtest_brief=1
}

built=()
for config in x64 x86; do
    [[ -x "build/$config/tests/unit_tests" ]] && built+=("$config")
done
[[ ${#built[@]} -gt 0 ]] || { echo "build the unit_tests target (build/x64 or build/x86) first" >&2; exit 1; }
[[ -f build/win64/tests/unit_tests.exe ]] && built+=(win64)

run "${built[0]}" BRENNIK_REGENERATE_GOLDEN=1
for config in "${built[@]}"; do
    echo "checking in $config"
    run "$config"
done
git status --short tests/golden
