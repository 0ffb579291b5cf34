#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test with the services it needs.
set -euo pipefail

top="$(cd "$(dirname "$0")/.." && pwd)"
build="$top/build"

"$top/scripts/install-dependencies.sh"
"$top/scripts/build.sh" "$build"

export KELPO_LOG_DIR="$build/test-logs"
mkdir -p "$KELPO_LOG_DIR"

# shellcheck source=services.sh
. "$top/scripts/services.sh"
trap kelpo_stop_services EXIT

kelpo_start_xvfb
kelpo_start_jack

cd "$build"
ctest --output-on-failure --timeout 300 --parallel "$(nproc 2>/dev/null || echo 2)"
