#!/usr/bin/env bash
# Builds tools/maths/reference.cpp against the engine's maths and runs it.
# Usage: tools/maths/reference.sh golden tests/golden/maths
#        tools/maths/reference.sh sweep [NAME]
# Needs Debian's libmpfr-dev; the program goes to build/maths-reference.
set -euo pipefail
cd "$(dirname "$0")/../.."
mkdir -p build
g++ -std=c++17 -O2 -ffp-contract=off -fno-fast-math -Wall -Wextra -I. \
    tools/maths/reference.cpp engine/Maths.cpp -lmpfr -lgmp -pthread -o build/maths-reference
exec build/maths-reference "$@"
