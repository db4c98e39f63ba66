#!/usr/bin/env bash
# Installs the Debian packages a build needs when they are missing. Safe to run again.
#   scripts/install-deps.sh [PACKAGE...]
# Without arguments: everything the main build, its tests, the tool, the benchmarks and the
# Java side use. With arguments: those packages besides (a job's own tools, without the
# packages they recommend). apt-get waits while another installation holds the package
# manager's lock (scripts/apt.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

base=(cmake ninja-build g++ clang pkg-config zlib1g-dev libgtest-dev libgmock-dev googletest
      libbenchmark-dev libspdlog-dev libisal-dev libdeflate-dev libcli11-dev abigail-tools
      bash-completion openjdk-17-jdk-headless)

# shellcheck source=scripts/apt.sh
. scripts/apt.sh
apt_install_missing "${base[@]}"
[ $# -eq 0 ] || apt_install_missing --no-install-recommends "$@"
