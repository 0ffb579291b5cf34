#!/usr/bin/env bash
# Installs what is missing, builds, and starts the Standalone app. Without a display it
# runs the app under Xvfb, takes a screenshot, says where it is, and stops.
set -euo pipefail

top="$(cd "$(dirname "$0")/.." && pwd)"
build="$top/build"

"$top/scripts/install-dependencies.sh"
"$top/scripts/build.sh" "$build"

app="$build/KelpoEditPlugin_artefacts/Release/Standalone/KelpoEditPlugin"

if [ -n "${DISPLAY:-}" ]; then
    exec "$app"
fi

export KELPO_LOG_DIR="$build"
# shellcheck source=services.sh
. "$top/scripts/services.sh"
trap kelpo_stop_services EXIT
kelpo_start_xvfb

"$app" >"$build/standalone.log" 2>&1 &
app_pid=$!
kelpo_service_pids=("$app_pid" "${kelpo_service_pids[@]}")

window_shown() { xwininfo -root -tree | grep -q '"KelpoEditPlugin"'; }
if ! kelpo_wait_for 60 window_shown; then
    echo "The Standalone app showed no window; see $build/standalone.log" >&2
    exit 1
fi

# Give the window its first paint before taking the picture.
sleep 2
shot="$build/standalone-screenshot.png"
xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$shot"
echo "The Standalone app ran under Xvfb; its screenshot is $shot"
