#!/usr/bin/env bash
# tesutil verify beside the system's cksum, as whole processes taking turns (A B A B ..., after
# one warm-up run of each), with the page cache warm:
#   - one checksummed file of SIZE_MIB MiB (default 1024) of 80-character lines, one in twenty a
#     comment: `tesutil verify FILE` against `cksum FILE`;
#   - FILES checksummed files (default 10,000) of 1 to 8 KiB: `tesutil verify --quiet
#     --files-from LIST` against one `cksum` process given all the names.
# For each configuration it prints which scanning loop and CRC-32 way ran, each command's
# median and least wall and processor (user + system) times, the median of the ratios
# tesutil / cksum taken run by run, and the peak resident memory (GNU time, when installed).
# Targets: the big file at or under 1.0x cksum, the small files at or under 0.9x, in every
# configuration; peak memory at or under 5 MiB.
#
#   bench/file_speed.sh [TESUTIL]        (default: build/default/tools/tesutil)
#
# Environment: RUNS (counted runs of each command, default 7), SIZE_MIB, FILES, DATA_DIR (kept
# there and reused when given; otherwise a temporary folder, removed at the end), CONFIGS
# (default "best avx2clmul/vpclmul256"): each word is "best" (what this processor picks) or
# LOOP/WAY, set as TESU_CHECKSUM_KERNEL and TESU_CRC32_KERNEL; "avx2clmul/vpclmul256" is what a
# processor with AVX2 and VPCLMULQDQ but without AVX-512 runs.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
tool=$(realpath "${1:-$root/build/default/tools/tesutil}")
paths=$(dirname "$tool")/../bench/checksum_paths
runs=${RUNS:-7}
size_mib=${SIZE_MIB:-1024}
files=${FILES:-10000}
configs=${CONFIGS:-best avx2clmul/vpclmul256}
[ -x "$tool" ] || { echo "no tesutil at $tool" >&2; exit 2; }
command -v cksum >/dev/null || { echo "cksum is missing" >&2; exit 2; }

if [ -n "${DATA_DIR:-}" ]; then
  data=$DATA_DIR
  mkdir -p "$data"
else
  data=$(mktemp -d)
  trap 'rm -rf "$data"' EXIT
fi
cd "$data"

# The data, made once (stamped by the tool under test, which the timed runs then check).
if [ ! -s "big-$size_mib.cfg" ]; then
  awk 'BEGIN { srand(7); for (i = 0; i < 13108; i++) {
         s = i % 20 == 7 ? "# comment " : "";
         while (length(s) < 79) s = s sprintf("%c", 97 + int(rand() * 26));
         print s } }' >chunk.txt
  for ((i = 0; i < size_mib; i++)); do cat chunk.txt; done >"big-$size_mib.cfg.tmp"
  rm chunk.txt
  "$tool" stamp "big-$size_mib.cfg.tmp" >/dev/null
  mv "big-$size_mib.cfg.tmp" "big-$size_mib.cfg"
fi
if [ ! -s "small-$files.lst" ]; then
  mkdir -p small
  awk -v n="$files" 'BEGIN { srand(11); for (f = 0; f < n; f++) {
         name = sprintf("small/f%05d.cfg", f); size = 1024 + int(rand() * 7169); written = 0;
         while (written < size) { s = "";
           while (length(s) < 60) s = s sprintf("%c", 97 + int(rand() * 26));
           print s >name; written += 61 }
         close(name); print name } }' >"small-$files.lst.tmp"
  "$tool" stamp --files-from "small-$files.lst.tmp" >/dev/null
  mv "small-$files.lst.tmp" "small-$files.lst"
fi
mapfile -t names <"small-$files.lst"

# Times one run of the command: "wall cpu" in seconds, in the file $1.
time_one() {
  local out=$1
  shift
  local TIMEFORMAT='%3R %3U %3S'
  { time "$@" >/dev/null 2>&1; } 2>"$out.one"
  awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }' "$out.one" >>"$out"
}

# The median and least of column $2 of file $1.
stats() {
  sort -g -k"$2,$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END {
    printf "median %.3f s, least %.3f s", v[int((NR + 1) / 2)], v[1] }'
}

peak() {
  if /usr/bin/time -f %M true >/dev/null 2>&1; then
    /usr/bin/time -f %M -o peak.txt "$@" >/dev/null 2>&1 || true
    awk '{ printf ", peak %.1f MiB", $1 / 1024 }' peak.txt
  fi
}

# Runs tesutil (the words up to "--") and cksum (the rest) in turns; prints the figures.
compare() {
  local label=$1
  shift
  local a=() b=()
  while [ "$1" != "--" ]; do a+=("$1"); shift; done
  shift
  b=("$@")
  rm -f a.txt b.txt
  local i
  for ((i = 0; i <= runs; i++)); do
    time_one a.txt "${a[@]}"
    time_one b.txt "${b[@]}"
    if [ "$i" -eq 0 ]; then rm -f a.txt b.txt; fi  # the warm-up
  done
  echo "  $label"
  echo "    tesutil: wall $(stats a.txt 1); cpu $(stats a.txt 2)$(peak "${a[@]}")"
  echo "    cksum:   wall $(stats b.txt 1); cpu $(stats b.txt 2)$(peak "${b[@]}")"
  paste a.txt b.txt | awk '{ print $1 / $3, $2 / $4 }' >ratio.txt
  echo "    tesutil/cksum: wall $(stats ratio.txt 1 | sed 's/ s//g'), cpu $(stats ratio.txt 2 | sed 's/ s//g')"
}

echo "$(grep -m1 'model name' /proc/cpuinfo 2>/dev/null | sed 's/.*: //'); $(nproc) processors;" \
  "AVX-512: $(grep -qw avx512f /proc/cpuinfo && echo yes || echo no)," \
  "VPCLMULQDQ: $(grep -qw vpclmulqdq /proc/cpuinfo && echo yes || echo no); $runs runs each"
for config in $configs; do
  if [ "$config" = best ]; then
    unset TESU_CHECKSUM_KERNEL TESU_CRC32_KERNEL
  else
    export TESU_CHECKSUM_KERNEL=${config%/*} TESU_CRC32_KERNEL=${config#*/}
  fi
  ran=$("$paths" 2>/dev/null || echo "scanning loop and CRC-32 way unknown (no $paths)")
  echo "== $config: $ran"
  compare "verify of a $size_mib MiB file" "$tool" verify "big-$size_mib.cfg" -- \
    cksum "big-$size_mib.cfg"
  compare "verify --quiet --files-from of $files files of 1-8 KiB" \
    "$tool" verify --quiet --files-from "small-$files.lst" -- cksum "${names[@]}"
done
rm -f a.txt b.txt a.txt.one b.txt.one ratio.txt peak.txt
