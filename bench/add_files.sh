#!/usr/bin/env bash
# Builds and runs bench_add_files: 1,000 files (or FILE_COUNT) added to the media list
# through the main window's own adding path, on the offscreen platform. Turns the
# benchmarks on in BUILD_DIR when they are off.
# With FOLDER_COUNT the files lie in that many nested folders and are added as one
# folder, and their output names are resolved as the grid shows them.
#   bench/add_files.sh [BUILD_DIR] [FILE_COUNT] [FOLDER_COUNT]    (default: build 1000)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
if ! grep -q '^QUAVERLY_BENCH:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
  cmake -S . -B "$build" -DQUAVERLY_BENCH=ON >/dev/null
fi
cmake --build "$build" --target bench_add_files >/dev/null
echo "load before: $(uptime | sed 's/.*load average: //')"
"$build/bench/bench_add_files" "${2:-1000}" ${3:+"$3"}
