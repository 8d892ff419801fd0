#!/usr/bin/env bash
# Builds the benchmarks (Release, in build-bench/) and prints the table of
# docs/performance.md: kvuploader-cli against simulated devices on this
# machine, the progress window's tick, and the engine's own cost in-process.
# About a quarter of an hour with the default three rounds; not part of CI.
# Needs srecord (srec_cat) and, for the in-process figure, libbenchmark-dev.
# Usage: tools/bench.sh [--rounds N] [--quick] [--keep] [--wire]
#   --quick  small images and one round: checks the set-up, not for the table
#   --keep   keep the scratch folder (images, logs, the probe's notes)
#   --wire   only the updater against the floor client (figures 1, 1a, 1b, 1f)
# Or: tools/bench.sh --station [--boards N] [--slots N] [--data-kib N | --image FILE] [--keep]
#   the station's soak: a station of 4 slots, 200 boards plugged in and out
#   (kvsim links made and removed), a few faulty; about 10 minutes
# Or: tools/bench.sh --history [--mib N] [--keep]
#   --history over a record of N MiB (1024 by default) written into a scratch
#   folder and removed after: its time and peak memory beside a plain read
# Or: tools/bench.sh --record-db [--lines N]
#   --sync-record of N lines (100,000 by default) into a PostgreSQL server of
#   its own (needs postgresql and libpq-dev)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${KV_BENCH_BUILD:-build-bench}
target=kvbench
if [ "${1:-}" = --station ]; then
  shift
  target=kvbench_station
elif [ "${1:-}" = --history ]; then
  shift
  target=kvbench_history
elif [ "${1:-}" = --record-db ]; then
  shift
  target=kvbench_recorddb
fi
cmake --preset bench -B "$build" >/dev/null
cmake --build "$build" -j"${JOBS:-2}" --target "$target" >/dev/null

echo "$(nproc) processors, $(uname -sr); load average before: $(cut -d' ' -f1-3 /proc/loadavg)" >&2
exec "$build/bench/$target" "$@"
