#!/usr/bin/env bash
# Sourced by the test and app scripts: starts and stops the X server and the JACK
# server that the tests use. Both are stopped again when the calling script exits.

kelpo_service_pids=()

kelpo_stop_services() {
    for pid in "${kelpo_service_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${kelpo_service_pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    kelpo_service_pids=()
}

# Waits until a command succeeds, for at most $1 seconds.
kelpo_wait_for() {
    local seconds="$1"; shift
    local deadline=$((SECONDS + seconds))
    until "$@" >/dev/null 2>&1; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            return 1
        fi
        sleep 0.2
    done
}

kelpo_start_xvfb() {
    local number=99
    while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do
        number=$((number + 1))
    done
    Xvfb ":$number" -screen 0 1920x1200x24 -noreset -nolisten tcp >"${KELPO_LOG_DIR:-/tmp}/xvfb.log" 2>&1 &
    kelpo_service_pids+=("$!")
    export DISPLAY=":$number"
    kelpo_wait_for 30 xdpyinfo || { echo "Xvfb did not start" >&2; return 1; }
}

kelpo_start_jack() {
    export JACK_NO_AUDIO_RESERVATION=1
    jackd --no-realtime -d dummy -r 48000 -p 1024 >"${KELPO_LOG_DIR:-/tmp}/jackd.log" 2>&1 &
    kelpo_service_pids+=("$!")
    kelpo_wait_for 30 jack_lsp || { echo "the JACK dummy server did not start" >&2; cat "${KELPO_LOG_DIR:-/tmp}/jackd.log" >&2; return 1; }
}
