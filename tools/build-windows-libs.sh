#!/usr/bin/env bash
# Builds static libpng and libjpeg-turbo for both Windows targets from
# Debian's own source packages. Debian's JUCE has its bundled copies removed
# and Debian ships no MinGW builds of them; zlib comes from libz-mingw-w64-dev.
# The results are kept in a cache and rebuilt only when a source version
# changes.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
cache="${BRENNIK_WINDOWS_LIBS_CACHE:-$HOME/.cache/brennik/windows-libs}"
work="$cache/work"
mkdir -p "$cache"

# The newest source of a package that the archive still serves: a security
# update's source may be missing from a mirror while its binaries are there.
fetch_source() {
    local package="$1" dir="$2" version
    for version in $(apt-cache showsrc "$package" | sed -n 's/^Version: //p' | sort -rV); do
        if (cd "$dir" && apt-get source -qq "$package=$version" > "$dir/$package.log" 2>&1); then
            echo "$version"
            return 0
        fi
    done
    echo "no source of $package could be fetched" >&2
    return 1
}

stamp_of() {
    apt-cache showsrc "$1" | sed -n 's/^Version: //p' | sort -rV | tr '\n' ' '
}

build_target() {
    local triplet="$1" toolchain="$2"
    local prefix="$cache/$triplet"
    local stamp="$prefix/.stamp"
    local wanted
    wanted="$(stamp_of libpng1.6)/$(stamp_of libjpeg-turbo)/$(cat "$0" "$root/cmake/$toolchain" "$root/cmake/MingwCommon.cmake" | sha1sum)"
    if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ]; then
        echo "windows libraries for $triplet: cached"
        return 0
    fi

    rm -rf "$prefix" "$work/$triplet"
    mkdir -p "$work/$triplet/src"
    local src="$work/$triplet/src"
    fetch_source libpng1.6 "$src" > /dev/null
    fetch_source libjpeg-turbo "$src" > /dev/null

    local common=(-G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release
                  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$toolchain"
                  -DCMAKE_INSTALL_PREFIX="$prefix"
                  -DBRENNIK_WINDOWS_LIBS="$prefix")
    local log="$work/$triplet/build.log"

    {
        cmake -S "$(ls -d "$src"/libpng1.6-*/)" -B "$work/$triplet/png" "${common[@]}" \
            -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
            -DZLIB_LIBRARY="/usr/$triplet/lib/libz.a" -DZLIB_INCLUDE_DIR="/usr/$triplet/include"
        cmake --build "$work/$triplet/png" -j "$(nproc)" --target install

        # The SIMD code needs nasm and changes no result the plug-in uses.
        cmake -S "$(ls -d "$src"/libjpeg-turbo-*/)" -B "$work/$triplet/jpeg" "${common[@]}" \
            -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
        cmake --build "$work/$triplet/jpeg" -j "$(nproc)" --target install
    } > "$log" 2>&1 || { tail -n 40 "$log"; exit 1; }

    # JUCE's loader includes the library's internal header, which the
    # install step leaves out.
    cp "$(ls -d "$src"/libjpeg-turbo-*/)jpegint.h" "$prefix/include/"
    # JUCE includes the library inside a namespace of its own, after
    # windows.h: the boolean type must be declared there too. Declaring the
    # same typedef again is harmless in C and C++.
    sed -i 's|^#ifndef __RPCNDR_H__ .*|#if 1|' "$prefix/include/jconfig.h"
    rm -rf "$work/$triplet"
    echo "$wanted" > "$stamp"
    echo "windows libraries for $triplet: built"
}

build_target x86_64-w64-mingw32 toolchain-mingw-x86_64.cmake
build_target i686-w64-mingw32 toolchain-mingw-i686.cmake
