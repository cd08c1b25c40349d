#!/usr/bin/env bash
# Builds every configuration and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh

# The 64-bit VST3 module with unit, host-level and stress tests, tools and
# benchmarks, and the static checks of the Windows modules in dist/windows.
windows="$PWD/dist/windows"
./tools/build-config.sh x64 -DBRENNIK_BUILD_TOOLS=ON -DBRENNIK_BUILD_BENCH=ON \
    -DBRENNIK_WINDOWS_VST3_MODULE="$windows/Brennik Morvek Compressor.vst3/Contents/x86_64-win/Brennik Morvek Compressor.vst3" \
    -DBRENNIK_WINDOWS_VST2_MODULE="$windows/Brennik Morvek Compressor 32bit.dll"
# The 32-bit VST 2.4 module; its tests run under qemu-i386 and exchange states
# with the 64-bit module.
./tools/build-config.sh x86 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i386.cmake \
    -DBRENNIK_PEER_X64_BUILD="$PWD/build/x64"
# The sanitized builds use -O1, as the sanitizers advise: it compiles much
# faster than Release's -O3 (JUCE adds that to Release builds only).
sanitized=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG"
           "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG")
# Unit tests under AddressSanitizer and UBSan, and fuzzing of the state restore.
# Sanitized plug-in modules cannot link, so only the test programs are built.
CC=clang-14 CXX=clang++-14 TARGETS="unit_tests state_fuzzer" ./tools/build-config.sh fuzz "${sanitized[@]}" \
    -DBRENNIK_FUZZ=ON -DBRENNIK_SANITIZE=fuzzer-no-link,address,undefined
# Thread stress under ThreadSanitizer.
CC=clang-14 CXX=clang++-14 TARGETS="stress_tests" ./tools/build-config.sh tsan "${sanitized[@]}" \
    -DBRENNIK_SANITIZE=thread
# The Windows modules, cross-built; the 64-bit one with its tests, which run
# under Wine and compare its output with the 64-bit Linux module's.
BRENNIK_PEER_X64_BUILD="$PWD/build/x64" WIN64_TARGETS=all ./tools/build-windows.sh

export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

passed=0; failed=0; skipped=0; status=0
for config in x64 x86 fuzz tsan win64; do
    echo "== tests: $config"
    log="build/$config.ctest.log"
    case "$config" in fuzz) labels="unit|fuzz" ;; tsan) labels="threads" ;; *) labels="" ;; esac
    # Under Wine, JUCE's message loop needs a display: one virtual X server
    # serves the whole Windows run.
    runner=(); [ "$config" = win64 ] && runner=(xvfb-run -a)
    (cd "build/$config" && "${runner[@]}" ctest --output-on-failure --timeout 900 -j "$(nproc)" ${labels:+-L "$labels"}) > "$log" 2>&1 || status=1
    tail -n 25 "$log"
    summary=$(grep -E "tests passed, [0-9]+ tests failed out of [0-9]+" "$log" | tail -n 1 || true)
    if [ -z "$summary" ]; then status=1; continue; fi
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<< "$summary")
    bad=$(sed -E 's/.* ([0-9]+) tests failed.*/\1/' <<< "$summary")
    # Tests that cannot hold on a platform skip themselves there.
    skips=$(grep -cE "^[[:space:]]*[0-9]+ - .* \(Skipped\)$" "$log" || true)
    passed=$((passed + total - bad - skips)); failed=$((failed + bad)); skipped=$((skipped + skips))
done
echo "all configurations: $passed passed, $failed failed, $skipped skipped"
exit $status
