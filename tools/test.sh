#!/usr/bin/env bash
# Builds every configuration and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh

./tools/build-config.sh x64 -DBRENNIK_BUILD_TOOLS=ON -DBRENNIK_BUILD_BENCH=ON
./tools/build-config.sh x86 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i386.cmake

passed=0; failed=0; status=0
for config in x64 x86; do
    echo "== tests: $config"
    log="build/$config.ctest.log"
    (cd "build/$config" && ctest --output-on-failure --timeout 900 -j "$(nproc)") > "$log" 2>&1 || status=1
    tail -n 25 "$log"
    summary=$(grep -E "tests passed, [0-9]+ tests failed out of [0-9]+" "$log" | tail -n 1 || true)
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<< "$summary")
    bad=$(sed -E 's/.* ([0-9]+) tests failed.*/\1/' <<< "$summary")
    if [ -z "$summary" ]; then status=1; continue; fi
    passed=$((passed + total - bad)); failed=$((failed + bad))
done
echo "all configurations: $passed passed, $failed failed"
exit $status
