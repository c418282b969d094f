#!/usr/bin/env bash
# Runs each fuzz target for the given seconds over a copy of its seed corpus
# (new inputs stay in the build dir); prints libFuzzer's closing figures.
set -euo pipefail
dir=${1:-build-fuzz}
seconds=${2:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
for t in formfile appendfilter titlemask bmp filter filtergrid formats; do
  work="$dir/fuzz-corpus/$t"
  mkdir -p "$work"
  echo "== $t ($seconds s)"
  # The target's own status decides: a crash fails the run.
  rc=0
  "$dir/bin/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
    -dict="$root/fuzz/$t.dict" -print_final_stats=1 "$work" "$root/fuzz/$t/corpus" >"$work.log" 2>&1 || rc=$?
  grep -E '^#[0-9]+.*DONE|stat::number_of_executed_units|stat::average_exec_per_sec|ERROR|SUMMARY|^    #[0-9]+ ' "$work.log" || true
  test "$rc" -eq 0
  echo "corpus: $(ls "$work" | wc -l) files"
done
