#!/usr/bin/env bash
# Builds the frame pipeline benchmark at -O2 (RelWithDebInfo: -O2 -g, no -march) and runs it.
# usage: bench/run.sh [BUILD_DIR (default: build-bench beside the sources)] [extra benchmark flags...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
shift || true
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DENDSCREEN_TESTS=OFF \
  -DENDSCREEN_HOSTS= >/dev/null
ninja -C "$build" -j2 endscreen_bench >/dev/null
"$build/bench/endscreen_bench" --benchmark_repetitions=5 --benchmark_min_time=0.2 \
  --benchmark_report_aggregates_only=true --benchmark_color=false "$@"
