#!/usr/bin/env bash
# Runs every fuzz target at once for SECONDS seconds each, on copies of the
# committed corpora, and prints each target's final execution and coverage
# figures. Exits 1 when any target reports a finding (crash, leak, timeout).
#   fuzz/run_fuzzers.sh SECONDS
# FUZZ_BUILD names the build folder (default build/fuzz of the fuzz preset);
# FUZZ_WORK names the working folder: corpora grown there are reused by a
# later run with the same FUZZ_WORK, findings land in FUZZ_WORK/findings.
# The targets' own temporary folders go to FUZZ_WORK/tmp.
set -uo pipefail
seconds=${1:?usage: run_fuzzers.sh SECONDS}
here="$(cd "$(dirname "$0")" && pwd)"
build="${FUZZ_BUILD:-$here/../build/fuzz}/fuzz"
work="${FUZZ_WORK:-$(mktemp -d /tmp/pixform-fuzz-run.XXXXXX)}"
targets=(slp text command_line encode build bmp_reader pixfix sheet)
declare -A max_len=([slp]=8192 [text]=1024 [command_line]=1024 [encode]=9000 [build]=20000 [bmp_reader]=20000
                    [pixfix]=20000 [sheet]=8192)
declare -A dict=([bmp_reader]=bmp.dict [pixfix]=bmp.dict)  # slp.dict for the others

mkdir -p "$work/findings" "$work/logs" "$work/tmp"
pids=()
for t in "${targets[@]}"; do
  [ -x "$build/${t}_fuzzer" ] || { echo "missing $build/${t}_fuzzer (build the fuzz preset first)"; exit 2; }
  if [ ! -d "$work/corpus/$t" ]; then
    mkdir -p "$work/corpus/$t"
    cp "$here/corpus/$t/"* "$work/corpus/$t/"
  fi
  mkdir -p "$work/findings/$t"
  TMPDIR="$work/tmp" "$build/${t}_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len="${max_len[$t]}" -dict="$here/${dict[$t]:-slp.dict}" -print_final_stats=1 \
    -artifact_prefix="$work/findings/$t/" "$work/corpus/$t" >"$work/logs/$t.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if ! wait "${pids[$i]}"; then status=1; fi
  last=$(grep -E '^#[0-9]+' "$work/logs/$t.log" | tail -1)
  execs=$(grep -E '^stat::number_of_executed_units' "$work/logs/$t.log" | awk '{print $2}')
  found=$(find "$work/findings/$t" -type f | wc -l)
  echo "$t: execs ${execs:-?} | ${last:-no status line} | findings $found"
  [ "$found" -eq 0 ] || status=1
done
# What a finding was, and a small one's bytes, so that a run whose folder is
# gone (CI's) still tells what to replay.
for t in "${targets[@]}"; do
  for f in "$work/findings/$t"/*; do
    [ -f "$f" ] || continue
    echo "== $t finding $(basename "$f") ($(stat -c %s "$f") bytes):"
    grep -E 'ERROR|SUMMARY|ALARM|deadly signal|leak|out-of-memory|^    #[0-9]+ ' "$work/logs/$t.log" | head -40
    [ "$(stat -c %s "$f")" -gt 4096 ] || base64 -w 100 "$f"
  done
done
echo "work folder: $work"
exit $status
