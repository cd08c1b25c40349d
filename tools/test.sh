#!/usr/bin/env bash
# Builds every configuration and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh

./tools/build-config.sh x64 -DBRENNIK_BUILD_TOOLS=ON -DBRENNIK_BUILD_BENCH=ON
./tools/build-config.sh x86 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i386.cmake \
    -DBRENNIK_PEER_X64_BUILD="$PWD/build/x64"
# Fuzzing of the state restore, with the unit tests under AddressSanitizer and
# UBSan. Only those two targets: sanitized plug-in modules cannot link.
export CCACHE_BASEDIR="$PWD"
CC=clang-14 CXX=clang++-14 cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=Release -DBRENNIK_FUZZ=ON \
    -DBRENNIK_SANITIZE=fuzzer-no-link,address,undefined > build/fuzz.configure.log 2>&1 \
    || { tail -n 40 build/fuzz.configure.log; exit 1; }
cmake --build build/fuzz -j "$(nproc)" --target unit_tests state_fuzzer > build/fuzz.build.log 2>&1 \
    || { grep -E "error|Error" build/fuzz.build.log | head -n 40; exit 1; }

# Thread stress under ThreadSanitizer: only the stress tests and the shared code
# they link (the plug-in modules cannot link the sanitizer runtime).
CC=clang-14 CXX=clang++-14 cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=Release -DBRENNIK_SANITIZE=thread \
    > build/tsan.configure.log 2>&1 || { tail -n 40 build/tsan.configure.log; exit 1; }
CCACHE_BASEDIR="$PWD" cmake --build build/tsan -j "$(nproc)" --target stress_tests > build/tsan.build.log 2>&1 \
    || { grep -E "error|Error" build/tsan.build.log | head -n 40; exit 1; }

passed=0; failed=0; status=0
for config in x64 x86 fuzz tsan; do
    echo "== tests: $config"
    log="build/$config.ctest.log"
    case "$config" in fuzz) labels="unit|fuzz" ;; tsan) labels="threads" ;; *) labels="" ;; esac
    (cd "build/$config" && ctest --output-on-failure --timeout 900 -j "$(nproc)" ${labels:+-L "$labels"}) > "$log" 2>&1 || status=1
    tail -n 25 "$log"
    summary=$(grep -E "tests passed, [0-9]+ tests failed out of [0-9]+" "$log" | tail -n 1 || true)
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<< "$summary")
    bad=$(sed -E 's/.* ([0-9]+) tests failed.*/\1/' <<< "$summary")
    if [ -z "$summary" ]; then status=1; continue; fi
    passed=$((passed + total - bad)); failed=$((failed + bad))
done
echo "all configurations: $passed passed, $failed failed"
exit $status
