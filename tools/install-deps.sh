#!/usr/bin/env bash
# Installs everything the build and the tests need (Debian 12, amd64 + i386).
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
fi
# Source packages: the Windows builds compile libpng and libjpeg-turbo from
# Debian's own sources (tools/build-windows-libs.sh).
if ! grep -rqsE "^(deb-src|Types:.*deb-src)" /etc/apt/sources.list /etc/apt/sources.list.d/; then
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
            | $SUDO tee /etc/apt/sources.list.d/brennik-src.sources > /dev/null
    else
        grep -hE "^deb " /etc/apt/sources.list | sed 's/^deb /deb-src /' \
            | $SUDO tee /etc/apt/sources.list.d/brennik-src.list > /dev/null
    fi
fi
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
    build-essential cmake pkg-config ccache file binutils \
    g++-multilib clang-14 libclang-rt-14-dev \
    juce-modules-source \
    libgtest-dev libgmock-dev libbenchmark-dev \
    qemu-user xvfb xauth fonts-dejavu-core locales \
    libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev libxrandr-dev \
    libxinerama-dev libxcursor-dev libasound2-dev libgl-dev libcurl4-openssl-dev \
    libjpeg-dev libpng-dev zlib1g-dev libexpat1-dev \
    libfreetype-dev:i386 libfontconfig1-dev:i386 libx11-dev:i386 libxext-dev:i386 \
    libxrandr-dev:i386 libxinerama-dev:i386 libxcursor-dev:i386 libasound2-dev:i386 \
    libjpeg-dev:i386 libpng-dev:i386 zlib1g-dev:i386 \
    libgtest-dev:i386 libgmock-dev:i386 \
    g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix libz-mingw-w64-dev \
    googletest dpkg-dev patch wine wine64 \
    > /tmp/brennik-apt.log 2>&1 || { tail -n 30 /tmp/brennik-apt.log; exit 1; }

# The state tests save under a comma-decimal locale; generate one that survives
# later locale-gen runs.
if ! grep -qx "de_DE.UTF-8 UTF-8" /etc/locale.gen; then
    echo "de_DE.UTF-8 UTF-8" | $SUDO tee -a /etc/locale.gen > /dev/null
fi
if ! locale -a | grep -qix "de_DE.utf8"; then
    $SUDO locale-gen > /dev/null
fi

# Static image libraries for the Windows builds; kept between runs.
"$(dirname "$0")/build-windows-libs.sh"
