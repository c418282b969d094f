#!/usr/bin/env bash
# Runs every benchmark program (bench_db_sqlite, bench_db_postgres,
# bench_locate_edit, ...); each prints its own BENCH lines.
set -euo pipefail
dir=${1:-build-bench}
found=0
for b in "$dir"/bin/bench_*; do
  [ -x "$b" ] || continue
  found=1
  "$b" --benchmark_min_time=0.01 2>&1 | grep '^BENCH' || { echo "$b failed" >&2; exit 1; }
done
[ $found -eq 1 ] || echo "no benchmarks built"
