#!/usr/bin/env bash
# The tool's failure paths. strace makes each syscall of a run fail in turn, at every occurrence,
# with fitting error codes, for `stamp` (plain, `--force` on a hard link, through a symbolic
# link), `verify` and `filelist`; then `kill -9` ends large stamps at random moments. Every run is
# checked against what the tool promises:
#   - the file is the old text or exactly the stamped one (a link stays a link, hard links stay
#     one file), with its owner and mode; a file that was not read whole is never "OK";
#   - exit 0 means the work was done and nothing was said on standard error; any other exit
#     comes with exactly one line on standard error (the loader's own, when it could not even
#     start the tool), and a failure is never given a reason it does not have;
#   - no temporary file is left unnamed: each left is named by the run, or (after a crash or a
#     kill) by the next stamp of the file, which removes it or refuses and names it.
#   scripts/ci-faults.sh [BUILD_DIR]   default build/ci, where the tool is built when missing
# Prints "fault injection: N runs, N held, N violated" last; fails on any violation.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh strace

build=${1:-${TESU_BUILD_DIR:-build/ci}}
if [ ! -x "$build/tools/tesutil" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESU_WERROR=ON
  cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target tesutil
fi
tool=$(cd "$build/tools" && pwd)/tesutil
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TESSEL_ROOTS="$work"  # the tool's roots; none is read here

runs=0 held=0 violated=0
violation() {  # what was wrong, for the first few
  violated=$((violated + 1))
  if [ "$violated" -le "${TESU_FAULTS_SHOW:-20}" ]; then
    echo "VIOLATED: $*"
    sed 's/^/  stderr: /' "$work/err" | head -3
  fi
}

# The errors a failing syscall is given: what the system could answer there.
errnos() {
  case $1 in
    read | pread64 | readv) echo EIO EINTR ;;
    write | writev | pwrite64) echo ENOSPC EIO EINTR ;;
    open | openat) echo EACCES ;;
    mmap | munmap | mprotect | brk) echo ENOMEM ;;
    fchown | fchmod | chown | chmod) echo EPERM ;;
    access | faccessat | faccessat2) echo EACCES ;;
    getcwd) echo ENOENT ;;
    kill) echo ESRCH ;;
    *) echo EIO ;;
  esac
}

# Scenario files, made afresh in $work/run for every run. A stamped file and a file list are big
# enough to need several reads of the layer's 256 KiB blocks.
body() { awk 'BEGIN { for (i = 0; i < 12000; i++) printf "signal_%05d = %d\n", i, i * 7 }'; }
make_template() {
  local t=$work/template
  rm -rf "$t" && mkdir -p "$t/sub" "$t/m"
  body >"$t/plain.cfg"
  cp "$t/plain.cfg" "$t/linked.cfg" && ln "$t/linked.cfg" "$t/linked-too.cfg"
  cp "$t/plain.cfg" "$t/sub/real.cfg" && ln -s sub/real.cfg "$t/link.cfg"
  { body; echo "# CRC: $("$tool" checksum "$t/plain.cfg")"; } >"$t/checked.cfg"
  {
    awk 'BEGIN { for (i = 0; i < 6000; i++) printf "# padding comment line %05d of the list\n", i }'
    for i in 0 1 2 3 4 5 6 7 8 9; do : >"$t/m/f$i.v" && echo "m/f$i.v"; done
  } >"$t/files.lst"
  chmod 0640 "$t"/*.cfg "$t/sub/real.cfg"
  if [ "$(id -u)" -eq 0 ]; then chown 65534:65534 "$t/plain.cfg" "$t/sub/real.cfg"; fi
  cp "$t/plain.cfg" "$work/old"
  cp "$t/plain.cfg" "$work/new" && (cd "$work" && "$tool" stamp new >/dev/null)
}

# The file a scenario stamps or reads, and its command.
target_of() {
  case $1 in
    plain) echo plain.cfg ;; force) echo linked.cfg ;; link) echo sub/real.cfg ;;
    verify) echo checked.cfg ;; filelist) echo files.lst ;;
  esac
}
command_of() {
  case $1 in
    plain) echo stamp plain.cfg ;; force) echo stamp --force linked.cfg ;;
    link) echo stamp link.cfg ;; verify) echo verify checked.cfg ;; filelist) echo filelist files.lst ;;
  esac
}

# Temporary files in the run's directories.
temporaries() { find "$work/run" -name '.*.tmp' | sort; }

# The lines of standard error.
err_lines() { grep -c '' "$work/err" || true; }

# True when strace's log $work/trace shows an injected failure of a read of the file named $1 (a
# read that is not made again: EINTR ones are).
read_failed() {
  [ -s "$work/trace" ] && awk -v name="$1" 'index($0, "openat(") && index($0, "\"" name "\"") {
      split($0, a, "= "); fd = a[2] + 0 }
    /INJECTED/ && !/EINTR/ && fd != "" && $0 ~ ("read\\(" fd ",") { bad = 1 } END { exit !bad }' \
    "$work/trace"
}

# Checks one finished run of scenario $1 that ended with status $2 after a failure $4 (an errno,
# or nothing) was injected; $3 describes it. $work/trace holds strace's log of the failing
# syscall and of openat.
check() {
  local scenario=$1 status=$2 what=$3 errno=${4:-} target file
  target=$(target_of "$scenario")
  file=$work/run/$target
  runs=$((runs + 1))
  local lines
  lines=$(err_lines)
  if [ "$status" -ne 0 ] && [ "$status" -lt 128 ] && [ "$lines" -ne 1 ]; then
    violation "$what: exit $status with $lines lines on standard error"; return
  fi
  if [ "$status" -eq 0 ] && [ "$lines" -ne 0 ] && [ "$scenario" != filelist ]; then
    violation "$what: exit 0 with $lines lines on standard error"; return
  fi
  # The tool makes an interrupted read or write again, so it must succeed (the loader does not).
  if [ "$errno" = EINTR ] && [ "$status" -ne 0 ] &&
    ! grep -q 'error while loading shared libraries' "$work/err"; then
    violation "$what: an interrupted call was not made again"; return
  fi
  if grep -q -e 'Not a regular file' -e 'does not pass the check' "$work/err"; then
    violation "$what: a reason it does not have"; return
  fi
  case $scenario in
    plain | force | link)
      if cmp -s "$file" "$work/new"; then :
      elif ! cmp -s "$file" "$work/old"; then violation "$what: the file is neither old nor stamped"; return
      elif [ "$status" -eq 0 ]; then violation "$what: exit 0 but the file is not stamped"; return
      fi
      if [ "$(stat -c '%u:%g:%a' "$file")" != "$(stat -c '%u:%g:%a' "$work/template/$target")" ]; then
        violation "$what: owner or mode changed"; return
      fi
      if [ "$scenario" = link ] && [ ! -L "$work/run/link.cfg" ]; then
        violation "$what: the link was replaced"; return
      fi
      if [ "$scenario" = force ] && [ "$(stat -c %i "$file")" != "$(stat -c %i "$work/run/linked-too.cfg")" ]; then
        violation "$what: the hard links were parted"; return
      fi
      if [ "$status" -eq 0 ] && ! grep -q ": stamped (# CRC: " "$work/out"; then
        violation "$what: exit 0 without the stamped line"; return
      fi
      local left
      for left in $(temporaries); do
        if [ "$status" -ge 128 ]; then
          # Killed or crashed: the next stamp of the file names it.
          # shellcheck disable=SC2046
          (cd "$work/run" && "$tool" $(command_of "$scenario") >/dev/null 2>"$work/next") || true
          grep -qF "$left" "$work/next" || { violation "$what: $left not named by the next stamp"; return; }
        elif ! grep -qF "$left" "$work/err"; then
          violation "$what: $left left unnamed"; return
        fi
      done
      ;;
    verify)
      if grep -q ': OK$' "$work/out"; then
        if read_failed checked.cfg; then violation "$what: OK for a file not read whole"; return; fi
      elif [ "$status" -eq 0 ]; then violation "$what: exit 0 without OK"; return
      elif grep -q FAILED "$work/out"; then violation "$what: FAILED for a valid file"; return
      fi
      ;;
    filelist)
      # Exit 0: the list read whole, each member printed or (a failed stat: not there) warned
      # about, in order, and nothing else said.
      if [ "$status" -eq 0 ]; then
        if read_failed files.lst; then violation "$what: exit 0 for a list not read whole"; return; fi
        local i members=""
        for i in 0 1 2 3 4 5 6 7 8 9; do
          grep -qx "WARNING:tesutil - Missing file list member $work/run/m/f$i.v" "$work/err" ||
            members+="m/f$i.v"$'\n'
        done
        if [ "$(cat "$work/out")" != "${members%$'\n'}" ] ||
          grep -qv '^WARNING:tesutil - Missing file list member ' "$work/err"; then
          violation "$what: exit 0, but members are missing unwarned, or more was said"; return
        fi
      fi
      ;;
  esac
  held=$((held + 1))
}

fresh_run() { rm -rf "$work/run" && cp -a "$work/template" "$work/run"; }

make_template
echo "== Syscall faults (strace $(strace -V | head -1 | awk '{ print $NF }'))"
for scenario in plain force link verify filelist; do
  fresh_run
  # shellcheck disable=SC2046
  (cd "$work/run" && strace -f -qq -o "$work/calls" "$tool" $(command_of "$scenario") >/dev/null 2>&1) || true
  before=$runs
  while read -r count syscall; do
    case $syscall in execve | exit_group | exit | rt_sigreturn) continue ;; esac
    for errno in $(errnos "$syscall"); do
      for ((n = 1; n <= count; n++)); do
        fresh_run
        status=0
        # A crash (the loader or the C library failing) is reported by the shell: not here.
        # shellcheck disable=SC2046
        { (cd "$work/run" && exec strace -f -qq -o "$work/trace" -e trace="openat,$syscall" \
          -e inject="$syscall:error=$errno:when=$n" "$tool" $(command_of "$scenario") \
          >"$work/out" 2>"$work/err") || status=$?; } 2>/dev/null
        check "$scenario" "$status" "$scenario: $syscall #$n $errno" "$errno"
      done
    done
  done < <(awk '{ s = $2; sub(/\(.*/, "", s); if (s ~ /^[a-z_0-9]+$/) print s }' "$work/calls" | sort | uniq -c)
  echo "$scenario: $((runs - before)) runs"
done

echo "== kill -9 during large stamps"
# Odd trials stamp a hard-linked file with --force (rewritten in place), even ones a plain file.
rm -rf "$work/template" && mkdir -p "$work/template"
for ((i = 0; i < 160; i++)); do body; done >"$work/template/big.cfg"  # 42 MiB, no checksum line
cp "$work/template/big.cfg" "$work/template/linked.cfg"
ln "$work/template/linked.cfg" "$work/template/linked-too.cfg"
cp "$work/template/big.cfg" "$work/old"
start=$EPOCHREALTIME
cp "$work/template/big.cfg" "$work/new" && (cd "$work" && "$tool" stamp new >/dev/null)
# The moments are spread over how long a stamp of it takes here.
span=$(awk -v from="$start" -v to="$EPOCHREALTIME" 'BEGIN { printf "%d", (to - from) * 1000 + 1 }')
before=$runs landed=0
for ((trial = 0; trial < 40; trial++)); do
  fresh_run
  stamp=(stamp big.cfg)
  [ $((trial % 2)) -eq 1 ] && stamp=(stamp --force linked.cfg)
  file=$work/run/${stamp[-1]}
  (cd "$work/run" && exec "$tool" "${stamp[@]}" >/dev/null 2>&1) &
  pid=$!
  sleep "$(awk -v ms=$((RANDOM % span)) 'BEGIN { printf "%.3f", ms / 1000 }')"
  kill -9 "$pid" 2>/dev/null || true
  status=0
  { wait "$pid" || status=$?; } 2>/dev/null
  [ "$status" -eq 137 ] && landed=$((landed + 1))
  runs=$((runs + 1))
  left=$(temporaries)
  if cmp -s "$file" "$work/old" || cmp -s "$file" "$work/new"; then
    # Whatever was left is named (and cleared) by the next stamp, which then does the work.
    (cd "$work/run" && "$tool" "${stamp[@]}" >/dev/null 2>"$work/err") || true
    for t in $left; do
      grep -qF "removed $t" "$work/err" || { violation "kill $trial: $t not named by the next stamp"; continue 2; }
    done
    if ! cmp -s "$file" "$work/new" || [ -n "$(temporaries)" ]; then
      violation "kill $trial: the next stamp did not finish the work"; continue
    fi
  elif [ "${stamp[1]}" != --force ] || [ "$(stat -c %s "$file")" -lt "$(stat -c %s "$work/old")" ]; then
    violation "kill $trial: the file is neither old nor stamped, or shorter"; continue
  elif (cd "$work/run" && "$tool" verify "${stamp[-1]}" >/dev/null 2>&1) || [ -z "$left" ] ||
    (cd "$work/run" && "$tool" "${stamp[@]}" >/dev/null 2>"$work/err") ||
    ! grep -qF "its new text is in $left" "$work/err" || ! cmp -s "$left" "$work/new"; then
    # A rewrite in place cut short: verify must not pass it, and the next stamp must refuse,
    # naming the complete new text.
    violation "kill $trial: a file cut short was not told"; continue
  fi
  held=$((held + 1))
done
echo "kill -9: $((runs - before)) runs, $landed of them killed part-way (a stamp takes $span ms)"

echo "== a file replaced while it is being stamped"
# The temporary file's sync is held up while another file is moved into the name: the stamp
# must not put its text (made from the old file) over the new one.
for stamp in "stamp big.cfg" "stamp --force linked.cfg"; do
  fresh_run
  name=${stamp##* }
  printf 'replacement = 1\n' >"$work/run/replacement"
  # shellcheck disable=SC2086
  (cd "$work/run" && exec strace -f -qq -o /dev/null -e trace=fsync \
    -e inject=fsync:delay_enter=2000000:when=1 "$tool" $stamp >"$work/out" 2>"$work/err") &
  pid=$!
  for ((wait = 0; wait < 500; wait++)); do  # until the new text is written, its sync held up
    left=$(temporaries)
    [ -n "$left" ] && [ "$(stat -c %s "$left")" -eq "$(stat -c %s "$work/new")" ] && break
    sleep 0.02
  done
  mv "$work/run/replacement" "$work/run/$name"
  status=0
  wait "$pid" || status=$?
  runs=$((runs + 1))
  if [ "$status" -ne 1 ] || [ "$(cat "$work/run/$name")" != "replacement = 1" ] ||
    ! grep -q 'changed while it was being stamped' "$work/err" || [ -n "$(temporaries)" ]; then
    violation "replaced during $stamp: exit $status"
  else
    held=$((held + 1))
  fi
done

echo "== tight memory limits"
# Address-space limits from too little to load the tool up to enough: it ends with one line (the
# loader's, or its own "out of memory") or does its work, never by an uncaught exception. The
# loader's line depends on where it runs short: "error while loading shared libraries: ...", or
# a bare "out of memory" (exit 127) when it cannot even make room for its own work. Below
# some limit the C++ runtime cannot make an exception at all and aborts by itself ("terminate
# called without an active exception", during the libraries' start-up): that is not the tool's.
# says_why_memory STATUS: the run's standard error is one line, the tool's or the loader's.
says_why_memory() {
  [ "$(err_lines)" -eq 1 ] &&
    { grep -qE '^tesutil( stamp)?: out of memory$|error while loading shared libraries' "$work/err" ||
      { [ "$1" -eq 127 ] && grep -qx 'out of memory' "$work/err"; }; }
}
before=$runs
for ((limit = 5000; limit <= 9000; limit += 40)); do
  fresh_run
  status=0
  { (cd "$work/run" && ulimit -v "$limit" && exec "$tool" stamp big.cfg >"$work/out" 2>"$work/err") ||
    status=$?; } 2>/dev/null
  runs=$((runs + 1))
  if [ "$status" -ge 128 ] && ! grep -q 'without an active exception' "$work/err"; then
    violation "limit $limit KiB: ended by signal $((status - 128))"
  elif [ "$status" -ne 0 ] && [ "$status" -lt 128 ] && ! says_why_memory "$status"; then
    violation "limit $limit KiB: exit $status without the one line that says why"
  elif ! cmp -s "$work/run/big.cfg" "$work/old" && ! cmp -s "$work/run/big.cfg" "$work/new"; then
    violation "limit $limit KiB: the file is neither old nor stamped"
  elif [ "$status" -eq 0 ] && ! cmp -s "$work/run/big.cfg" "$work/new"; then
    violation "limit $limit KiB: exit 0 but the file is not stamped"
  else
    held=$((held + 1))
  fi
done
echo "memory limits: $((runs - before)) runs"

echo "fault injection: $runs runs, $held held, $violated violated"
[ "$violated" -eq 0 ]
