#!/usr/bin/env bash
# Configures and builds everything (plug-in formats, tests, benchmarks) in Release.
# Usage: scripts/build.sh [build folder]   (default: build)
set -euo pipefail

top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build}"
jobs="$(nproc 2>/dev/null || echo 2)"

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --parallel "$jobs"
