#!/usr/bin/env bash
# Builds the Debian binary packages from a clean clone of the current commit:
#   scripts/debian-packages.sh [DIR]
# The clone is DIR/tesu-utilities (DIR: build/debian/packages by default); the packages, the
# .changes file and the build log are left in DIR. Installs the build dependencies first
# (waiting for the dpkg lock when another job holds it). The test suite runs in the build
# unless DEB_BUILD_OPTIONS holds nocheck. Uncommitted changes are not in the packages.
set -euo pipefail
cd "$(dirname "$0")/.."

dir=${1:-build/debian/packages}
# shellcheck source=scripts/apt.sh
. scripts/apt.sh
apt_install_missing dpkg-dev debhelper build-essential git

commit=$(git rev-parse HEAD)
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "Note: the working tree has uncommitted changes; the packages are built from $commit"
fi
rm -rf "$dir"
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
git clone -q --no-checkout "$PWD" "$dir/tesu-utilities"
git -C "$dir/tesu-utilities" checkout -q --detach "$commit"

profiles=()
case " ${DEB_BUILD_OPTIONS:-} " in
  *" nocheck "*) profiles=(-P nocheck) ;;
esac
(cd "$dir/tesu-utilities" && apt_get build-dep --no-install-recommends "${profiles[@]}" ./)

start=$(date +%s)
status=0
(cd "$dir/tesu-utilities" &&
   DEB_BUILD_PROFILES="${profiles[*]:+nocheck}" dpkg-buildpackage -b -us -uc) \
  >"$dir/build.log" 2>&1 || status=$?
if [ $status -ne 0 ]; then
  tail -n 40 "$dir/build.log"
  echo "dpkg-buildpackage failed (log: $dir/build.log)"
  exit 1
fi
echo "Packages of $commit in $dir ($(($(date +%s) - start)) s):"
(cd "$dir" && stat -c "  %9s  %n" ./*.deb)
