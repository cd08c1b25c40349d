#!/usr/bin/env bash
# Cross-builds both Windows modules and leaves them in dist/windows:
#   dist/windows/Brennik Morvek Compressor.vst3/   (the 64-bit VST3 bundle)
#   dist/windows/Brennik Morvek Compressor 32bit.dll (the 32-bit VST 2.4 module)
# Usage: [WIN64_TARGETS="a b"] [BRENNIK_PEER_X64_BUILD=DIR] tools/build-windows.sh
# WIN64_TARGETS limits the 64-bit build (default: the module only; "all"
# builds its tests too). BRENNIK_PEER_X64_BUILD names the 64-bit Linux build
# whose module's output the 64-bit Windows module's tests compare with.
set -euo pipefail
cd "$(dirname "$0")/.."

win64_targets="${WIN64_TARGETS:-BrennikMorvekCompressor_VST3}"
[ "$win64_targets" = "all" ] && win64_targets=""
TARGETS="$win64_targets" ./tools/build-config.sh win64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-x86_64.cmake \
    -DBRENNIK_PEER_X64_BUILD="${BRENNIK_PEER_X64_BUILD:-}"
TARGETS="BrennikMorvekCompressor32_VST" ./tools/build-config.sh win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake

vst3=$(find build/win64/targets/vst3 -type d -name "Brennik Morvek Compressor.vst3" | head -n 1)
vst2=$(find build/win32/targets/vst2 -type f -name "Brennik Morvek Compressor 32bit.dll" | head -n 1)
mkdir -p dist/windows
rm -rf "dist/windows/Brennik Morvek Compressor.vst3"
cp -R "$vst3" dist/windows/
cp "$vst2" dist/windows/
echo "windows modules: dist/windows"
