# shellcheck shell=bash
# Sourced by the scripts that install Debian packages. Uses sudo when not run as root.
#
# Another installation may hold the package manager's lock (an unattended upgrade, a second job
# of the machine): apt-get then waits for it, up to TESU_APT_LOCK_WAIT seconds (default 1200),
# instead of failing at once; a failure of another kind is tried once more with renewed package
# lists (a mirror that changed under us).

apt_sudo=()
[ "$(id -u)" -ne 0 ] && apt_sudo=(sudo)
apt_lock_wait=${TESU_APT_LOCK_WAIT:-1200}

# apt_get ARGS...: apt-get -y -qq ARGS, its output shown only when it fails.
apt_get() {
  local start log status retried=no said=no
  start=$(date +%s)
  log=$(mktemp)
  while :; do
    status=0
    DEBIAN_FRONTEND=noninteractive "${apt_sudo[@]}" apt-get \
      -o DPkg::Lock::Timeout="$apt_lock_wait" -y -qq "$@" >"$log" 2>&1 || status=$?
    [ $status -eq 0 ] && break
    if grep -qE "Could not get lock|Unable to lock|Unable to acquire" "$log"; then
      [ $(($(date +%s) - start)) -ge "$apt_lock_wait" ] && break
      [ $said = no ] && echo "apt-get: another installation holds the package manager's lock; waiting"
      said=yes
      sleep 10
    elif [ $retried = no ] && [ "$1" != update ]; then
      retried=yes
      "${apt_sudo[@]}" apt-get -o DPkg::Lock::Timeout="$apt_lock_wait" update -qq >/dev/null 2>&1 || true
    else
      break
    fi
  done
  [ $status -ne 0 ] && tail -n 20 "$log" >&2
  rm -f "$log"
  return $status
}

# apt_install_missing [--no-install-recommends] PACKAGE...: installs those of the packages that
# are not installed (with the packages they recommend, unless told).
apt_install_missing() {
  local missing=() options=() p
  if [ "${1:-}" = --no-install-recommends ]; then
    options=("$1")
    shift
  fi
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  apt_get update || true
  apt_get install "${options[@]}" "${missing[@]}"
}
