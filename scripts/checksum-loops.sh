#!/usr/bin/env bash
# From a CTest log: which checksum scanning loops and CRC-32 ways the suite ran, and which were
# built but could not run on this processor (with the processor flags it lacks), on one line.
#   scripts/checksum-loops.sh CTEST_LOG LABEL
set -euo pipefail
log=$1
label=$2
ran=()
not_run=()
# "<n>/<m> Test #<k>: ChecksumScannerLoop.avx2 .....   Passed", "Crc32Way.pclmul ...***Skipped"
while read -r path result; do
  case $result in
    Passed) ran+=("$path") ;;
    *Skipped*) not_run+=("$path") ;;
    *) ran+=("$path (FAILED)") ;;
  esac
done < <(sed -n -e 's/.*Test *#[0-9]*: ChecksumScannerLoop\.\([a-z0-9]*\) [ .]*\(\**[A-Za-z]*\).*/\1 \2/p' \
                -e 's/.*Test *#[0-9]*: Crc32Way\.\([a-z0-9]*\) [ .]*\(\**[A-Za-z]*\).*/crc-\1 \2/p' "$log")
[ ${#ran[@]} -eq 0 ] && [ ${#not_run[@]} -eq 0 ] && exit 0

# What this processor lacks for a loop, from the kernel's flags.
lacks() {
  local needed=() flag missing=()
  case $1 in
    avx512clmul) needed=(avx512bw vpclmulqdq) ;;
    avx512) needed=(avx512bw avx512_vbmi2 popcnt) ;;
    avx2) needed=(avx2) ;;
    avx2clmul) needed=(avx2 vpclmulqdq pclmulqdq) ;;
    sse2) needed=(sse2) ;;
    crc-vpclmul512) needed=(avx512f vpclmulqdq) ;;
    crc-vpclmul256) needed=(avx2 vpclmulqdq) ;;
    crc-pclmul) needed=(pclmulqdq sse4_1) ;;
  esac
  for flag in "${needed[@]}"; do
    grep -qw "$flag" /proc/cpuinfo 2>/dev/null || missing+=("$flag")
  done
  echo "${missing[*]:-}"
}

line="$label: checksum loops and CRC-32 ways (crc-) run: ${ran[*]:-none}"
if [ ${#not_run[@]} -gt 0 ]; then
  parts=()
  for loop in "${not_run[@]}"; do
    why=$(lacks "$loop")
    parts+=("$loop${why:+ (no ${why// /, })}")
  done
  line+="; built but not run on this processor: ${parts[*]}"
fi
echo "$line"
