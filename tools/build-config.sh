#!/usr/bin/env bash
# Configures and builds one configuration into build/NAME.
# Usage: [TARGETS="a b"] tools/build-config.sh NAME [extra cmake arguments...]
# TARGETS limits the build to those targets (default: everything); BRENNIK_JOBS
# sets the number of parallel compile jobs (default: one per processor).
set -euo pipefail
cd "$(dirname "$0")/.."
name="$1"; shift
export CCACHE_BASEDIR="$PWD"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-10G}"
mkdir -p build
cmake -S . -B "build/$name" -DCMAKE_BUILD_TYPE=Release "$@" > "build/$name.configure.log" 2>&1 \
    || { tail -n 40 "build/$name.configure.log"; exit 1; }
targets=()
for t in ${TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "build/$name" -j "${BRENNIK_JOBS:-$(nproc)}" "${targets[@]}" > "build/$name.build.log" 2>&1 \
    || { grep -E "error|Error" "build/$name.build.log" | head -n 40; exit 1; }
echo "built build/$name"
