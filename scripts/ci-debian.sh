#!/usr/bin/env bash
# The Debian packages, built and used as a team that takes them from its archive would:
#   1. builds them with scripts/debian-packages.sh (dpkg-buildpackage in a clean clone of the
#      current commit; the test suite off: DEB_BUILD_OPTIONS=nocheck), and a second time from a
#      clone at another path, and checks that both builds give byte-identical .deb files;
#   2. runs lintian on the .changes file: any error or warning fails the job;
#   3. installs the packages with apt-get: first all but -dev, then runs tesutil --version and
#      tesutil cores-level, finds the manual page with man -w, and loads Tessel2MessageCatcher
#      in a JVM from the installed jar with no property set; then -dev, and builds the consumer
#      of tests/consumer against /usr with find_package and with pkg-config and runs it;
#   4. purges the packages and checks that none of their files is left.
# Build folder: build/debian (override with TESU_DEBIAN_BUILD_DIR). TESU_DEB_REPRODUCIBLE=0
# leaves out the second build. Uncommitted changes are not in the packages. Every apt-get waits
# for the dpkg lock when another job holds it.
set -euo pipefail
cd "$(dirname "$0")/.."

job_start=$(date +%s)
root=${TESU_DEBIAN_BUILD_DIR:-build/debian}
packages=(libtesu-utilities1 libtesu-utilities-dev tesutil libtesu-utilities-java)
# shellcheck source=scripts/apt.sh
. scripts/apt.sh

elapsed() {
  echo "$(($(date +%s) - $1)) s"
}

purge_packages() {
  local present=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -qv "not-installed" && present+=("$p")
  done
  if [ ${#present[@]} -gt 0 ]; then
    apt_get purge "${present[@]}"
  fi
}

# --- Tools -------------------------------------------------------------------------------
apt_install_missing lintian man-db pkg-config cmake ninja-build g++
rm -rf "$root"
mkdir -p "$root"
root=$(cd "$root" && pwd)

# --- Build -------------------------------------------------------------------------------
export DEB_BUILD_OPTIONS="nocheck parallel=2"
echo "== Packages from a clean clone"
bash scripts/debian-packages.sh "$root/first"

if [ "${TESU_DEB_REPRODUCIBLE:-1}" != 0 ]; then
  echo "== The same packages again, from a clone at another path"
  bash scripts/debian-packages.sh "$root/second-build-tree" >/dev/null
  (cd "$root/first" && sha256sum ./*.deb) >"$root/first.sha256"
  (cd "$root/second-build-tree" && sha256sum ./*.deb) >"$root/second.sha256"
  sed 's/^/  /' "$root/first.sha256"
  if ! diff -u "$root/first.sha256" "$root/second.sha256"; then
    echo "the two builds differ: the packages are not reproducible"
    exit 1
  fi
  echo "reproducible: both builds gave byte-identical .deb files"
fi

# --- lintian -----------------------------------------------------------------------------
echo "== lintian"
changes=$(ls "$root"/first/*.changes)
lintian_status=0
lintian --info --allow-root --fail-on error,warning "$changes" >"$root/lintian.log" 2>&1 ||
  lintian_status=$?
sed 's/^/  /' "$root/lintian.log"
if [ $lintian_status -ne 0 ]; then
  echo "lintian found errors or warnings (status $lintian_status)"
  exit 1
fi
echo "lintian: 0 errors, 0 warnings"

# --- Installed ---------------------------------------------------------------------------
deb_of() {
  ls "$root"/first/"$1"_*.deb
}
work=$root/use
mkdir -p "$work"

# The run-time, tool and Java packages first: the JVM must find the library without -dev.
echo "== Installing the packages but -dev"
purge_packages
trap purge_packages EXIT
apt_get install --no-install-recommends "$(deb_of libtesu-utilities1)" "$(deb_of tesutil)" \
  "$(deb_of libtesu-utilities-java)"

echo "== The tool"
tesutil --version | sed 's/^/  /'
out=$(env -u TESSEL_ROOTS tesutil cores-level)
echo "  tesutil cores-level: $out"
[ "$out" = "Cores Update # 7" ]
man_page=$(man -w tesutil)
echo "  man -w tesutil: $man_page"
[ "$man_page" = /usr/share/man/man1/tesutil.1.gz ]

echo "== The jar in a JVM, no property set"
[ ! -e "/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/libTesu_Utilities.so" ]
cat >"$work/LoadCatcher.java" <<'EOF'
public class LoadCatcher {
    public static void main(String[] args) throws Exception {
        if (System.getProperty("tesu.library") != null) {
            throw new IllegalStateException("tesu.library is set");
        }
        Class.forName("com.quarnel.tesutil.tessel2.Tessel2MessageCatcher");
        new com.quarnel.tesutil.tessel2.Tessel2MessageCatcher().outputDebugMessageN("loaded");
        System.out.println("Tessel2MessageCatcher loaded by System.loadLibrary");
    }
}
EOF
out=$(java -cp /usr/share/java/tesu-utilities.jar "$work/LoadCatcher.java")
echo "  $out"
[ "$out" = "Tessel2MessageCatcher loaded by System.loadLibrary" ]

echo "== Installing the -dev package"
apt_get install --no-install-recommends "$(deb_of libtesu-utilities-dev)"
# What the packages installed, to check after the purge.
for p in "${packages[@]}"; do
  dpkg -L "$p"
done | sort -u >"$root/installed-files"

echo "== The consumer against /usr: find_package"
cmake -S tests/consumer/project -B "$work/cmake" -G Ninja >"$work/cmake.log"
found=$(sed -n 's/^TesuUtilities_DIR:PATH=//p' "$work/cmake/CMakeCache.txt")
echo "  TesuUtilities_DIR: $found"
[ "$found" = "/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake/TesuUtilities" ]
cmake --build "$work/cmake" >>"$work/cmake.log"
out=$("$work/cmake/consumer")
echo "  $out"
[ "$out" = "consumer: OK" ]

echo "== The consumer against /usr: pkg-config"
pc_flags=$(pkg-config --cflags --libs tesu-utilities)
echo "  pkg-config --cflags --libs tesu-utilities: $pc_flags"
[ "$(pkg-config --variable=prefix tesu-utilities)" = /usr ]
# shellcheck disable=SC2086
g++ -std=c++17 tests/consumer/project/main.cpp $pc_flags -o "$work/plain_consumer"
out=$(env -u LD_LIBRARY_PATH "$work/plain_consumer")
echo "  $out"
[ "$out" = "consumer: OK" ]

# --- Purged ------------------------------------------------------------------------------
echo "== Purging the packages"
trap - EXIT
purge_packages
for p in "${packages[@]}"; do
  if dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -qv "not-installed"; then
    echo "still known to dpkg after the purge: $p"
    exit 1
  fi
done
left=()
while IFS= read -r path; do
  [ "$path" = /. ] && continue
  # Folders that other packages share (/usr/lib/<triplet>, ...) stay; anything of ours goes.
  if [ -e "$path" ] || [ -L "$path" ]; then
    [ -d "$path" ] && [ -n "$(dpkg -S "$path" 2>/dev/null)" ] && continue
    left+=("$path")
  fi
done <"$root/installed-files"
if [ ${#left[@]} -gt 0 ]; then
  echo "left after the purge:"
  printf '  %s\n' "${left[@]}"
  exit 1
fi
echo "nothing of the $(wc -l <"$root/installed-files") paths of the packages is left but shared folders"

echo "Debian job: $(elapsed "$job_start"), status 0"
