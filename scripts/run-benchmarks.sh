#!/usr/bin/env bash
# Installs what is missing, builds, and runs the benchmarks.
set -euo pipefail

top="$(cd "$(dirname "$0")/.." && pwd)"
build="$top/build"

"$top/scripts/install-dependencies.sh"
"$top/scripts/build.sh" "$build"
"$build/benchmarks/KelpoEditBenchmarks" "$@"
