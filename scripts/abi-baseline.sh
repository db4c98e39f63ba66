#!/usr/bin/env bash
# Writes the ABI baseline abi/<SONAME>.abi of both libraries anew from a RelWithDebInfo build of
# this tree (build/abi; override with TESU_ABI_BUILD_DIR). Run it after adding exported
# functions, and with a raised major version after a deliberate ABI break; commit abi/.
set -euo pipefail
cd "$(dirname "$0")/.."

# shellcheck source=scripts/apt.sh
. scripts/apt.sh
apt_install_missing abigail-tools cmake ninja-build g++

build=${TESU_ABI_BUILD_DIR:-build/abi}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESU_BUILD_TESTS=OFF \
  -DTESU_BUILD_TOOL=OFF -DTESU_BUILD_BENCHMARKS=OFF -DTESU_BUILD_JAVA=OFF >/dev/null
cmake --build "$build" -j 2 --target abi-baseline
git status --short abi/
