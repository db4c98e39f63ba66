#!/usr/bin/env bash
# The library on a machine with nothing but CMake, Ninja, a C++17 compiler and zlib: every
# optional package (CLI11, GoogleTest, Google Benchmark, ISA-L, libdeflate, the JDK,
# pkg-config, help2man) is hidden in a private mount namespace, by an overlay over /usr from
# which their files are removed; then `cmake --preset default` and `cmake --build`, as the
# README gives them. The configure step must say in one line each what it leaves out, and the
# build must give both libraries.
#   scripts/ci-bare.sh
# Build folder: build/bare (TESU_BARE_BUILD_DIR). Needs root (or unshare and mount rights);
# where a mount namespace cannot be made, it says so and ends with status 0.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
build=${TESU_BARE_BUILD_DIR:-build/bare}
optional=(libcli11-dev libgtest-dev libgmock-dev googletest libbenchmark-dev libisal-dev
          libdeflate-dev pkg-config pkgconf help2man openjdk-17-jdk-headless
          openjdk-17-jre-headless default-jdk-headless default-jre-headless)

echo "== A machine without the optional packages: ${optional[*]}"
if ! unshare -m true 2>/dev/null; then
  echo "bare build NOT run: no mount namespace can be made here (unshare -m needs root)"
  exit 0
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The files of the optional packages under /usr, and the links to the JDK's programs.
for p in "${optional[@]}"; do
  dpkg-query -L "$p" 2>/dev/null || true
done | grep '^/usr/' >"$scratch/hidden" || true
for f in /usr/bin/java /usr/bin/javac /usr/bin/jar /usr/bin/javah /usr/bin/pkg-config; do
  [ -e "$f" ] || [ -L "$f" ] && echo "$f" >>"$scratch/hidden"
done
mkdir -p "$scratch/upper" "$scratch/work" "$scratch/usr"
rm -rf "$build"
mkdir -p "$(dirname "$build")"

status=0
unshare -m bash -euo pipefail -c '
  scratch=$1 build=$2
  mount --make-rprivate /
  mount -t overlay overlay \
    -o "lowerdir=/usr,upperdir=$scratch/upper,workdir=$scratch/work" "$scratch/usr"
  mount --bind "$scratch/usr" /usr
  # Files first, then the folders left empty.
  sort -r "$scratch/hidden" | while read -r f; do
    if [ -d "$f" ] && [ ! -L "$f" ]; then rmdir "$f" 2>/dev/null || true; else rm -f "$f"; fi
  done
  rm -rf /usr/include/CLI /usr/include/gtest /usr/include/gmock /usr/include/benchmark \
         /usr/include/isa-l /usr/src/googletest /usr/lib/jvm
  cmake --preset default -B "$build" | tee "$build.configure.log"
  cmake --build "$build"
' bare "$scratch" "$build" || status=$?
if [ $status -ne 0 ]; then
  echo "bare build FAILED (status $status)"
  exit 1
fi

# What the configure step said it left out, and what was built.
expected=("Tests: not built" "Benchmarks: not built" "tesutil: not built" "Java: no JDK found"
          "CRC-32 from zlib")
for line in "${expected[@]}"; do
  if ! grep -q -- "$line" "$build.configure.log"; then
    echo "bare build: the configure step did not say \"$line\""
    status=1
  fi
done
libraries=$(find "$build" -name 'libTesu_Utilities.so*' -o -name 'libPortability.so*' | grep -c .)
if [ "$libraries" -lt 2 ] || [ -e "$build/tools/tesutil" ]; then
  echo "bare build: expected both libraries and no tool"
  status=1
fi
[ $status -eq 0 ] && echo "bare build passed: the library builds with CMake, Ninja, g++ and zlib alone;" \
  "the configure step named each part it left out"
exit $status
