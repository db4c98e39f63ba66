#!/usr/bin/env bash
# Writes the ABI baseline abi/<SONAME>.abi of both libraries anew from a RelWithDebInfo build of
# this tree (build/abi; override with TESU_ABI_BUILD_DIR). Run it after adding exported
# functions, and with a raised major version after a deliberate ABI break; commit abi/.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v abidw >/dev/null; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  for attempt in 1 2 3 4 5 6 7 8 9 10; do
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq abigail-tools >/dev/null &&
      break
    echo "apt-get failed (the dpkg lock may be held); trying again in 15 s"
    sleep 15
  done
fi

build=${TESU_ABI_BUILD_DIR:-build/abi}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESU_BUILD_TESTS=OFF \
  -DTESU_BUILD_TOOL=OFF -DTESU_BUILD_BENCHMARKS=OFF -DTESU_BUILD_JAVA=OFF >/dev/null
cmake --build "$build" -j 2 --target abi-baseline
git status --short abi/
