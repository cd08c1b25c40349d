#!/usr/bin/env bash
# Installs the build dependencies, builds both plug-in modules, installs them
# where Linux hosts look for them and renders a demo through the VST3 module;
# also cross-builds both Windows modules into dist/windows.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh

./tools/build-config.sh x64 -DBRENNIK_BUILD_TOOLS=ON
./tools/build-config.sh x86 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i386.cmake
./tools/build-windows.sh

vst3=$(find build/x64 -type d -name "Brennik Morvek Compressor.vst3" | head -n 1)
vst2=$(find build/x86 -type f -name "Brennik Morvek Compressor 32bit.so" | head -n 1)
mkdir -p "$HOME/.vst3" "$HOME/.vst"
rm -rf "$HOME/.vst3/Brennik Morvek Compressor.vst3"
cp -R "$vst3" "$HOME/.vst3/"
cp "$vst2" "$HOME/.vst/"
echo "installed: $HOME/.vst3/Brennik Morvek Compressor.vst3"
echo "installed: $HOME/.vst/Brennik Morvek Compressor 32bit.so"

# A short demo through the installed VST3 module: a drum-like signal,
# compressed with threshold -20 dB and ratio about 5:1.
demo_dir=build/demo
mkdir -p "$demo_dir"
./build/x64/tools/brennik-render \
    --plugin "$HOME/.vst3/Brennik Morvek Compressor.vst3" \
    --generate "$demo_dir/demo-in.wav" --seconds 4 \
    --out "$demo_dir/demo-out.wav" \
    thresh=0.4 ratio=0.7
