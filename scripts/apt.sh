# shellcheck shell=bash
# Sourced by the scripts that install Debian packages: apt-get that waits for the dpkg lock,
# which other jobs of the machine may hold, and tries again (with renewed package lists) when
# it fails all the same.
# Uses sudo when not run as root.

apt_sudo=""
[ "$(id -u)" -ne 0 ] && apt_sudo="sudo"

# apt_get ARGS...: apt-get -y -qq --no-install-recommends ARGS, quietly.
apt_get() {
  local attempt
  for attempt in 1 2 3 4 5 6; do
    if DEBIAN_FRONTEND=noninteractive $apt_sudo apt-get -o DPkg::Lock::Timeout=300 -y -qq \
         --no-install-recommends "$@" >/dev/null; then
      return 0
    fi
    echo "apt-get $1 failed (attempt $attempt); trying again in 20 s, package lists renewed"
    sleep 20
    $apt_sudo apt-get -o DPkg::Lock::Timeout=300 update -qq >/dev/null 2>&1 || true
  done
  return 1
}

# apt_install_missing PACKAGE...: installs those of the packages that are not installed.
apt_install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    $apt_sudo apt-get -o DPkg::Lock::Timeout=300 update -qq || true
    apt_get install "${missing[@]}"
  fi
}
