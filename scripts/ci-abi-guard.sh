#!/usr/bin/env bash
# Tests the ABI guard itself on a copy of this tree (build/abi-guard; override with
# TESU_ABI_GUARD_DIR): a new exported member function (a compatible addition) must pass the
# check against abi/, and a data member added to the exported class Tesu::SetWorkingDirectory
# (which changes its size, an incompatible change) must fail it. Shows the failing report.
set -euo pipefail
cd "$(dirname "$0")/.."

# shellcheck source=scripts/apt.sh
. scripts/apt.sh
apt_install_missing abigail-tools cmake ninja-build g++ libgtest-dev libgmock-dev

root=${TESU_ABI_GUARD_DIR:-build/abi-guard}
rm -rf "$root"
mkdir -p "$root/src"
# The working tree's files as they are (committed or not), without build folders.
git ls-files -z --cached --others --exclude-standard | tar -c --null -T - | tar -x -C "$root/src"
src="$root/src"
build="$root/build"
header="$src/s/Tesu_SetWorkingDirectory.h"
grep -q '^    Port::StringBase<char> targetDirectory;$' "$header"

check() {
  cmake --build "$build" -j 2 --target Tesu_Utilities >/dev/null
  ctest --test-dir "$build" -R '^abi_compatible\.Tesu_Utilities$' --output-on-failure
}

echo "== ABI guard: a compatible addition (a new exported member function) passes"
sed -i 's/^    void Reconfirm() const;$/&\n    void AbiGuardProbe() const;/' "$header"
echo 'void Tesu::SetWorkingDirectory::AbiGuardProbe() const {}' >>"$src/s/Tesu_SetWorkingDirectory.cpp"
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESU_BUILD_TOOL=OFF \
  -DTESU_BUILD_BENCHMARKS=OFF -DTESU_BUILD_JAVA=OFF -DTESU_BUILD_TESTS=ON >/dev/null
# Only the check is wanted: a test registered means the build found GoogleTest and abidiff.
ctest --test-dir "$build" -N -R '^abi_compatible\.Tesu_Utilities$' | grep -q 'Total Tests: 1'
check

echo "== ABI guard: a data member added to an exported class fails"
sed -i 's/^    Port::StringBase<char> targetDirectory;$/&\n    int abiGuardProbe = 0;/' "$header"
log="$root/incompatible.log"
if check >"$log" 2>&1; then
  cat "$log"
  echo "ABI guard test FAILED: the check passed an added data member"
  exit 1
fi
cat "$log"
grep -q "data member insertion" "$log"
grep -q "abiGuardProbe" "$log"
echo "ABI guard test passed: additions pass, a changed class layout fails"
