#!/usr/bin/env bash
# The Windows job: cross-builds with MinGW-w64, runs the unit tests under Wine, checks the
# export table of libTesu_Utilities.dll, and packs and uses each width's zip
# (scripts/ci-windows-zip.sh).
#   scripts/ci-windows.sh
# Build folders: build/windows-x86_64 and build/windows-i686 (override the parent with
# TESU_WINDOWS_BUILD_ROOT). Each holds its own Wine prefix.
#
# Everything is built for both widths on every machine: the libraries, the tool and the test
# programs (a cross-build needs no 32-bit kernel). Only running depends on the machine, and
# that is decided by running: for each width, a small Windows program is built and started
# under that width's Wine loader (x86_64: /usr/lib/wine/wine64, i686: /usr/lib/wine/wine;
# override with TESU_WINE64 and TESU_WINE32). When it runs, the build's tests run under that
# loader (CTest lists each program's tests then, not at build time). When it does not (no
# wine32, or a kernel that cannot run 32-bit programs), one line says how many test programs
# were compiled and not run, and why. The job fails for a failed build, export check or test.
set -euo pipefail
cd "$(dirname "$0")/.."

job_start=$(date +%s)
root=${TESU_WINDOWS_BUILD_ROOT:-build}
jobs=$(nproc 2>/dev/null || echo 2)
sudo_cmd=""
[ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

elapsed() {
  echo "$(($(date +%s) - $1)) s"
}

# --- Tools -------------------------------------------------------------------------------
# The common build tools (CMake, CLI11 for the tool, GoogleTest's sources), MinGW-w64 and Wine.
bash scripts/install-deps.sh g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix \
  libz-mingw-w64-dev wine wine64

# wine32 through multiarch, which the i686 tests need. Having it proves nothing (the kernel
# may not run 32-bit programs): the probe below decides. When it cannot be had, the foreign
# architecture is taken away again (if nothing of it got installed), so that later apt-get
# runs do not fail on its lists.
if ! installed wine32:i386; then
  echo "== Trying wine32 (i386 multiarch)"
  added_i386=no
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo_cmd dpkg --add-architecture i386
    added_i386=yes
  fi
  if bash scripts/install-deps.sh wine32:i386 >/tmp/tesu-wine32-install.log 2>&1; then
    echo "wine32 installed"
  else
    echo "wine32 could not be installed (last lines of apt-get):"
    tail -n 3 /tmp/tesu-wine32-install.log | sed 's/^/  /'
    if [ "$added_i386" = yes ] && [ -z "$(dpkg-query -W -f='${Package}:${Architecture}\n' 2>/dev/null | grep ':i386$' || true)" ]; then
      $sudo_cmd dpkg --remove-architecture i386
      $sudo_cmd apt-get update -qq >/dev/null 2>&1 || true
    fi
  fi
fi

# --- What runs here ----------------------------------------------------------------------
loader_of() {
  case $1 in
    x86_64) echo "${TESU_WINE64:-/usr/lib/wine/wine64}" ;;
    i686) echo "${TESU_WINE32:-/usr/lib/wine/wine}" ;;
  esac
}

# probe ARCH: builds a Windows program of that width and runs it under the width's loader in
# the build's Wine prefix (which the first run sets up). Sets probe_reason when it does not
# run; returns 0 when it runs and prints what it should.
probe_reason=""
probe() {
  local arch=$1
  local build="$root/windows-$arch" loader
  loader=$(loader_of "$arch")
  mkdir -p "$build/probe"
  local exe="$build/probe/probe.exe" log="$build/probe/run.log"
  printf '#include <stdio.h>\nint main(void) { puts("probe runs"); return 0; }\n' \
    >"$build/probe/probe.c"
  "$arch-w64-mingw32-gcc-posix" -o "$exe" "$build/probe/probe.c"
  export WINEDEBUG=-all
  export WINEPREFIX
  WINEPREFIX="$(cd "$build" && pwd)/wineprefix"
  local status=0
  # Through bash's exec, so that a loader the kernel cannot run says so ("Exec format error").
  timeout 300 bash -c 'exec "$@"' probe "$loader" "$exe" >"$log" 2>&1 || status=$?
  if [ $status -eq 0 ] && grep -q '^probe runs' "$log"; then
    return 0
  fi
  local said
  # What the loader said: its first line that names an error, else its last line.
  said=$(grep -m 1 -iE 'error|cannot|not found' "$log" || grep -v '^[[:space:]]*$' "$log" |
         tail -n 1 || true)
  said=${said#probe: line 1: }
  probe_reason="$loader exited with status $status${said:+: $said}"
  [ $status -eq 124 ] && probe_reason="$loader did not finish within 300 s"
  return 1
}

declare -A runs reason
declare -A width=([x86_64]=64-bit [i686]=32-bit)
for arch in x86_64 i686; do
  if probe "$arch"; then
    runs[$arch]=yes
    echo "== Probe: a ${width[$arch]} Windows program runs under $(loader_of "$arch")"
  else
    runs[$arch]=no
    reason[$arch]=$probe_reason
    echo "== Probe: a ${width[$arch]} Windows program does not run ($probe_reason)"
  fi
  wineserver -k >/dev/null 2>&1 || true
done

# --- Export table ------------------------------------------------------------------------
# The exported names of a DLL, one a line.
exported_names() {
  "$1" -p "$2" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
    sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*//p'
}

jni_methods=(outputInfoMessageN outputWarningMessageN outputErrorMessageN outputDebugMessageN)
jni_prefix=Java_com_quarnel_tesutil_tessel2_Tessel2MessageCatcher_

# check_exports OBJDUMP DLL BITS: the JNI names a JVM of that width looks up must all be
# there, and nothing but them and the library's own classes (Tesu::...) may be exported.
check_exports() {
  local objdump=$1 dll=$2 bits=$3
  local required=()
  for m in "${jni_methods[@]}"; do
    [ "$bits" = 32 ] && required+=("_${jni_prefix}${m}@12")
    required+=("${jni_prefix}${m}")
  done
  local names
  names=$(exported_names "$objdump" "$dll")
  echo "== Export table of $dll ($(echo "$names" | grep -c .) names)"
  echo "$names" | c++filt | sed 's/^/  /'
  local failed=0
  for name in "${required[@]}"; do
    if ! grep -qxF "$name" <<<"$names"; then
      echo "MISSING export: $name"
      failed=1
    fi
  done
  # Own classes: functions and data of namespace Tesu, their vtables, type information.
  local strays
  strays=$(grep -vxF -f <(printf '%s\n' "${required[@]}") <<<"$names" |
           grep -Ev '^_Z(T[VIS])?NK?4Tesu' || true)
  if [ -n "$strays" ]; then
    echo "UNEXPECTED exports:"
    echo "$strays" | sed 's/^/  /'
    failed=1
  fi
  if [ $failed -eq 0 ]; then
    echo "export check passed: ${#required[@]} JNI names, the rest Tesu::"
  fi
  return $failed
}

# start_wineserver ARCH: one wineserver for the prefix until the job kills it. Left to itself
# it exits a few seconds after its last client, and a test program that connects just then is
# refused ("wine client error: recvmsg: Connection reset by peer") before any of its code runs.
# The probe runs once more first, with its output to /dev/null: the Wine services it starts
# then stay up holding that, not the pipe through which CTest or test discovery reads a test
# program (which would then never see the end of its output).
start_wineserver() {
  local build="$root/windows-$1"
  wineserver -p >/dev/null 2>&1 || true
  timeout 300 "$(loader_of "$1")" "$build/probe/probe.exe" </dev/null >/dev/null 2>&1 || true
}

# --- Builds ------------------------------------------------------------------------------
# configure_and_build ARCH: everything, test programs included, whatever the probe said. CTest
# runs the programs, and lists their tests, through the width's loader, the one the probe ran.
configure_and_build() {
  local arch=$1
  local build="$root/windows-$arch" loader
  loader=$(loader_of "$arch")
  mkdir -p "$build"
  cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="cmake/toolchain-mingw-$arch.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESU_WERROR=ON -DTESU_BUILD_TESTS=ON \
    -DTESU_WINE_EXECUTABLE="$loader" -DCMAKE_CROSSCOMPILING_EMULATOR="$loader" >/dev/null
  cmake --build "$build" -j "$jobs"
}

# run_tests ARCH: the unit tests under Wine, and a closing count.
#
# A test program's own fault (an access violation, an abort) ends it with a Windows exit code,
# which CTest reports as Failed. Wine 8's 32-bit loader itself now and then dies of SIGSEGV
# in its Unix side (libc called from ntdll.so, in a thread of its own) as a test program
# exits; CTest reports that as SEGFAULT. It was seen about once in 300 runs of a program of
# GoogleTest alone. Tests that ended so are run once more, and count as they end then.
run_tests() {
  local arch=$1
  local build="$root/windows-$arch"
  export WINEDEBUG=-all
  export WINEPREFIX
  WINEPREFIX="$(cd "$build" && pwd)/wineprefix"
  local log="$build/ctest-wine.log"
  local status=0
  start_wineserver "$arch"
  ctest --test-dir "$build" --output-on-failure -j "$jobs" 2>&1 | tee "$log" || status=$?
  local total failed skipped
  total=$(sed -n 's/.* tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)
  failed=$(sed -n 's/.*, \([0-9]*\) tests failed out of.*/\1/p' "$log" | tail -n 1)
  skipped=$(grep -c '(Skipped)$' "$log" || true)
  total=${total:-0}
  failed=${failed:-0}

  # Tests that Wine itself failed: the loader died of SIGSEGV, or the program could not reach
  # the wineserver (its output is then Wine's client error alone).
  local crashed
  crashed=$( (sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (SEGFAULT)$/\1/p' "$log"
              awk '/Test +#[0-9]+: .*\*\*\*Failed/ { name = $4; next }
                   /Test +#[0-9]+: |Start +[0-9]+: / { name = ""; next }
                   name != "" && /^wine client error/ { print name; name = "" }' "$log") |
            sort -u)
  if [ -n "$crashed" ]; then
    local count pattern relog="$build/ctest-wine-rerun.log"
    count=$(echo "$crashed" | grep -c .)
    echo "== Wine failed under $count test(s) before or after their own code; running them once more:"
    echo "$crashed" | sed 's/^/  /'
    pattern="^($(echo "$crashed" | sed 's/[.[\*^$()+?{|]/\\&/g' | paste -sd '|'))\$"
    local rerun_status=0
    ctest --test-dir "$build" --output-on-failure -R "$pattern" 2>&1 | tee "$relog" ||
      rerun_status=$?
    skipped=$((skipped + $(grep -c '(Skipped)$' "$relog" || true)))
    if [ $rerun_status -eq 0 ]; then
      failed=$((failed - count))
      [ "$failed" -eq 0 ] && status=0
    else
      failed=$((failed - count + $(sed -n 's/.*, \([0-9]*\) tests failed out of.*/\1/p' "$relog" | tail -n 1)))
    fi
  fi
  wineserver -k >/dev/null 2>&1 || true
  echo "windows-$arch: $((total - failed - skipped)) passed, $failed failed, $skipped skipped"
  bash scripts/checksum-loops.sh "$log" "windows-$arch"
  return $status
}

# The test programs of a build, one a line.
test_programs() {
  find "$root/windows-$1/bin" -maxdepth 1 -name '*_test.exe' | sort
}

status=0
for arch in x86_64 i686; do
  echo "== Windows $arch: build"
  step=$(date +%s)
  configure_and_build "$arch"
  echo "$arch build: $(elapsed "$step"), $(test_programs "$arch" | grep -c .) test programs"
  bits=64
  [ "$arch" = i686 ] && bits=32
  check_exports "$arch-w64-mingw32-objdump" "$root/windows-$arch/bin/libTesu_Utilities.dll" \
    "$bits" || status=1
done

# Each width's zip, a consumer cross-built against it, run where the width runs.
for arch in x86_64 i686; do
  bash scripts/ci-windows-zip.sh "$arch" "${runs[$arch]}" "$(loader_of "$arch")" || status=1
done

not_run=()
for arch in x86_64 i686; do
  if [ "${runs[$arch]}" = yes ]; then
    echo "== Windows $arch: tests under $(loader_of "$arch")"
    step=$(date +%s)
    run_tests "$arch" || status=1
    echo "$arch tests: $(elapsed "$step")"
  else
    not_run+=("$arch")
  fi
done
for arch in "${not_run[@]}"; do
  echo "windows-$arch: $(test_programs "$arch" | grep -c .) test programs compiled and NOT run:" \
    "a ${width[$arch]} Windows program does not run on this machine (${reason[$arch]})"
done

echo "Windows job: $(elapsed "$job_start"), status $status"
exit $status
