#!/usr/bin/env bash
# Installs the Debian packages a build needs when they are missing. Safe to run again.
#   scripts/install-deps.sh [PACKAGE...]
# Without arguments: everything the main build, its tests, the tool, the benchmarks and the
# Java side use. With arguments: those packages besides (a job's own tools).
#
# Another installation may hold the package manager's lock (an unattended upgrade, a second
# job): apt-get then waits for it, up to TESU_APT_LOCK_WAIT seconds (default 1200), instead of
# failing at once.
set -euo pipefail

base=(cmake ninja-build g++ clang pkg-config zlib1g-dev libgtest-dev libgmock-dev googletest
      libbenchmark-dev libspdlog-dev libisal-dev libdeflate-dev libcli11-dev abigail-tools bash-completion
      openjdk-17-jdk-headless)
packages=("${base[@]}" "$@")

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
wait_limit=${TESU_APT_LOCK_WAIT:-1200}

# apt_get ARGS...: apt-get, waiting while another process holds the dpkg or lists lock.
# DPkg::Lock::Timeout covers the dpkg lock of an installation; the lists lock of
# "apt-get update" is waited for here, by trying again.
apt_get() {
  local start log status
  start=$(date +%s)
  log=$(mktemp)
  while :; do
    status=0
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout="$wait_limit" \
      "$@" >"$log" 2>&1 || status=$?
    if [ $status -eq 0 ] || ! grep -qE "Could not get lock|Unable to lock|Unable to acquire" "$log"; then
      break
    fi
    if [ $(($(date +%s) - start)) -ge "$wait_limit" ]; then
      echo "install-deps: the package manager's lock was still held after $wait_limit s" >&2
      break
    fi
    echo "install-deps: another installation holds the package manager's lock; waiting"
    sleep 10
  done
  if [ $status -ne 0 ]; then
    tail -n 20 "$log" >&2
  fi
  rm -f "$log"
  return $status
}

echo "Installing: ${missing[*]}"
apt_get update -qq
apt_get install -y -qq "${missing[@]}"
