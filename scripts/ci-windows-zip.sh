#!/usr/bin/env bash
# The Windows zip of one width, used as a Windows team would:
#   scripts/ci-windows-zip.sh ARCH RUNS LOADER
# ARCH is x86_64 or i686, whose build scripts/ci-windows.sh made in
# build/windows-ARCH (TESU_WINDOWS_BUILD_ROOT); RUNS is yes when a program of that width runs
# under the Wine loader LOADER. cpack packs the installation into a zip; the consumer of
# tests/consumer is cross-built against the unpacked zip with find_package. Where the width
# runs, the consumer runs under Wine beside the zip's DLLs, and so does the zip's tesutil.exe on
# its sample installation: it finds the stand-in java.exe and writes Windows names as they are
# written there (backslashes not escaped).
set -euo pipefail
cd "$(dirname "$0")/.."

arch=$1
runs=$2
loader=$3
build=${TESU_WINDOWS_BUILD_ROOT:-build}/windows-$arch
build=$(cd "$build" && pwd)
zip_dir=$build/zip
rm -rf "$zip_dir"
mkdir -p "$zip_dir"

echo "== Windows $arch: the zip"
(cd "$zip_dir" && cpack --config "$build/CPackConfig.cmake" -B "$zip_dir" >cpack.log 2>&1) || {
  cat "$zip_dir/cpack.log"
  exit 1
}
zip=$(ls "$zip_dir"/tesu-utilities-*.zip)
echo "  $(basename "$zip"): $(stat -c %s "$zip") bytes"
(cd "$zip_dir" && cmake -E tar xf "$zip")
unpacked=${zip%.zip}
for member in bin/libTesu_Utilities.dll bin/libPortability.dll bin/tesutil.exe \
              lib/libTesu_Utilities.dll.a lib/libPortability.dll.a include/tesu/Tesu_Utilities.h \
              lib/cmake/TesuUtilities/TesuUtilitiesConfig.cmake bin/libstdc++-6.dll \
              share/tesu/examples/installation/IPupdate.log; do
  if [ ! -e "$unpacked/$member" ]; then
    echo "not in the zip: $member"
    exit 1
  fi
done

echo "== Windows $arch: a consumer cross-built against the zip"
cmake -S tests/consumer/project -B "$zip_dir/consumer" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-mingw-$arch.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DTesuUtilities_DIR="$unpacked/lib/cmake/TesuUtilities" >"$zip_dir/consumer.log"
cmake --build "$zip_dir/consumer" >>"$zip_dir/consumer.log"
# The toolchain file puts programs in <build>/bin.
consumer=$zip_dir/consumer/bin/consumer.exe
if [ ! -f "$consumer" ]; then
  cat "$zip_dir/consumer.log"
  echo "the consumer was not built"
  exit 1
fi
echo "  built $consumer"

if [ "$runs" != yes ]; then
  echo "windows-$arch zip: the consumer and the tool NOT run (a program of this width does not" \
    "run here); zip packed, consumer cross-built"
  exit 0
fi

export WINEDEBUG=-all
export WINEPREFIX=$build/wineprefix
# One wineserver for the runs below (one that exits between two runs can refuse the second).
wineserver -p >/dev/null 2>&1 || true
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
# run PROGRAM ARGS...: a program under Wine, its standard output without CRs.
run() {
  timeout 300 "$loader" "$@" | tr -d '\r'
}
failed=0
expect() {
  local what=$1 got=$2 want=$3
  if [ "$got" = "$want" ]; then
    echo "  $what: $got"
  else
    echo "  $what: got '$got', expected '$want'"
    failed=1
  fi
}

# Beside the zip's DLLs, where the Windows loader looks first.
cp "$consumer" "$unpacked/bin/"
expect "the consumer, run" "$(run "$unpacked/bin/consumer.exe")" "consumer: OK"

tool=$unpacked/bin/tesutil.exe
# The sample's place as a Windows user writes it: drive Z: is the root of the Unix side.
sample="Z:${unpacked//\//\\}\\share\\tesu\\examples\\installation"
platform=windows-x86_64
[ "$arch" = i686 ] && platform=windows-x86
expect "tesutil java" "$(run "$tool" java)" "$sample\\java\\$platform\\jre\\bin\\java.exe"
expect "tesutil verify" "$(run "$tool" verify "$sample\\designs\\demo\\pins.cfg")" \
  "$sample\\designs\\demo\\pins.cfg: OK"
# A failure names the file as given; a line break is still escaped, backslashes are not.
said=$(timeout 300 "$loader" "$tool" verify "Z:\\missing\\demo.cfg" 2>&1 >/dev/null | tr -d '\r' || true)
expect "tesutil verify of a missing file" "$said" \
  "tesutil verify: Z:\\missing\\demo.cfg: No such file or directory"
said=$(timeout 300 "$loader" "$tool" checksum "$(printf 'two\nlines.cfg')" 2>&1 >/dev/null |
       tr -d '\r' || true)
case $said in
  "tesutil checksum: two\\nlines.cfg: "*) echo "  tesutil checksum of a name with a line break: $said" ;;
  *) echo "  the line break was not escaped: $said"; failed=1 ;;
esac
if [ $failed -ne 0 ]; then
  echo "windows-$arch zip: FAILED"
  exit 1
fi
echo "windows-$arch zip: packed, consumer cross-built and run, tool run from the zip"
