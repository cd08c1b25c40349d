#!/usr/bin/env bash
# Rewrites the engine's golden vectors (tests/golden/engine) after a
# deliberate change of its output, from every configuration that is built
# (build/x64, and build/x86 under qemu-i386), then checks them in each.
# Usage: tools/regenerate-golden.sh   (build the unit tests first)
set -euo pipefail
cd "$(dirname "$0")/.."
filter='Cases/EngineGolden.*'
ran=0
for config in x64 x86; do
    binary="build/$config/tests/unit_tests"
    [[ -x "$binary" ]] || continue
    runner=()
    [[ "$config" == x86 ]] && runner=(qemu-i386 -L /)
    BRENNIK_REGENERATE_GOLDEN=1 "${runner[@]}" "$binary" --gtest_filter="$filter" --gtest_brief=1
    "${runner[@]}" "$binary" --gtest_filter="$filter" --gtest_brief=1
    ran=1
done
[[ "$ran" == 1 ]] || { echo "no build/x64 or build/x86 unit_tests binary; build one first" >&2; exit 1; }
git status --short tests/golden
