#!/usr/bin/env bash
# Usage: run-fuzzer.sh FUZZER CORPUS_DIR DICTIONARY SECONDS
# Runs the fuzzer for a bounded time on a scratch copy of the corpus; any
# finding is kept in the scratch folder, whose path is printed.
set -euo pipefail
fuzzer="$1"; corpus="$2"; dict="$3"; seconds="$4"
work="$(mktemp -d "${TMPDIR:-/tmp}/brennik-fuzz.XXXXXX")"
cp -r "$corpus/." "$work/corpus"
cd "$work"
echo "fuzzing for ${seconds}s in $work"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# A fixed seed makes every run explore the same sequence of inputs, so a
# slower machine covers a prefix of what a faster one covers.
if "$fuzzer" -seed=20261213 -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
        -dict="$dict" -print_final_stats=1 "$work/corpus" > fuzz.log 2>&1; then
    tail -n 15 fuzz.log
    rm -rf "$work"
else
    tail -n 60 fuzz.log
    echo "finding kept in $work"
    exit 1
fi
