#!/usr/bin/env bash
# Runs the host validators of ../shared/tools on the built plug-ins, the way hosts load them:
#   pluginval (strictness 10, in process, editor tests included) on the VST3 and on the LV2
#   (by its URI), once in its fixed test order and then in random orders, three rounds each,
#   at the fixed seeds below; and the VST3 SDK's validator (extensive) on the VST3.
# Every run is made even when an earlier one failed; each one's output is in
# <build>/host-validators/<run>.log and one line per run sums it up (also in summary.txt
# there). Any failure, crash or timeout fails the script, after the last run.
# The editor tests need an X display: without DISPLAY the script starts its own Xvfb.
# The tools are looked for in ../shared/tools beside the repository (KELPO_HOST_TOOLS
# names another folder).
# Usage: scripts/run-host-validators.sh [build folder]   (default: build)
# The outcome functions and the cleanup are called indirectly (by run and by the trap):
# shellcheck disable=SC2317
set -euo pipefail

top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$top/build}" && pwd)"
tools="${KELPO_HOST_TOOLS:-$top/../shared/tools}"
release="$build/KelpoEditPlugin_artefacts/Release"
vst3="$release/VST3/KelpoEditPlugin.vst3"
lv2="$release/LV2/KelpoEditPlugin.lv2"
logs="$build/host-validators"

# The seeds of the random orders (and of the values the tests choose), fixed so that a
# failure comes back the same in every run on every machine.
seeds=(0x4099685 0x12f267e 0x1e240 0x7b3c5d1)
fixed_order_seed=0x4099685

# pluginval ends a run whose tests print nothing for pluginval_quiet_ms; the outer deadline
# of each run catches a hang that pluginval cannot see. A run takes under a minute here
# (about 20 s in the fixed order, 50 s for three random rounds). Should runs hang one after
# the other, the runs left once the budget is spent count as failed without being started,
# so the whole stays bounded for CI.
pluginval_quiet_ms=180000
run_seconds=600
budget_seconds=2400

fail() { echo "run-host-validators: $*" >&2; exit 2; }

[ -x "$tools/pluginval" ] || fail "no pluginval in $tools"
[ -x "$tools/vst3-validator" ] || fail "no vst3-validator in $tools"
[ -d "$vst3" ] || fail "no VST3 at $vst3 (build first: scripts/build.sh)"
[ -f "$lv2/manifest.ttl" ] || fail "no LV2 bundle at $lv2 (build first: scripts/build.sh)"

# The subject of the manifest's "a lv2:Plugin" statement: the URI hosts load the plug-in by.
uri="$(tr '\n' ' ' <"$lv2/manifest.ttl" | grep -oE '<[^>]+>[[:space:]]+a[[:space:]]+lv2:Plugin' | head -n 1 | sed -E 's/^<([^>]+)>.*/\1/')"
[ -n "$uri" ] || fail "$lv2/manifest.ttl declares no lv2:Plugin"

rm -rf "$logs"
mkdir -p "$logs"

# Each run gets a home of its own: no settings of earlier runs (pluginval's, the
# plug-in's), and for the LV2 runs the one place where this pluginval finds the bundle.
homes="$(mktemp -d)"
cleanup() {
    if declare -F kelpo_stop_services >/dev/null; then
        kelpo_stop_services
    fi
    rm -rf "$homes"
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
    # shellcheck source=services.sh
    . "$top/scripts/services.sh"
    KELPO_LOG_DIR="$logs" kelpo_start_xvfb
fi

new_home() {
    local home="$homes/$1"
    mkdir -p "$home/.lv2"
    ln -s "$lv2" "$home/.lv2/"
    echo "$home"
}

failed=0
summary="$logs/summary.txt"
: >"$summary"

# pluginval marks each failed check with "!!! Test" inside the test that it runs, which it
# announces with "Starting tests in: pluginval / <test>...".
pluginval_outcome() {
    local log="$1" status="$2" failures tests
    failures="$(grep -c '^!!! Test' "$log" || true)"
    tests="$(awk '/^Starting tests in: /{t=$0; sub(/^Starting tests in: pluginval \/ /,"",t); sub(/\.\.\.$/,"",t)}
                  /^!!! Test/{n[t]++} END{for (t in n) printf "%s%s (%d)", s++ ? ", " : "", t, n[t]}' "$log")"
    if [ "$failures" -gt 0 ]; then
        printf ', %d failed check(s) in: %s' "$failures" "$tests"
    fi
    if [ "$status" -gt 128 ] || [ "$status" -eq 124 ]; then
        printf ', while in: %s' "$(grep '^Starting tests in: ' "$log" | tail -n 1 | sed -E 's/^Starting tests in: pluginval \/ //; s/\.\.\.$//')"
    fi
}

# The VST3 SDK's validator ends with "Result: <n> tests passed, <m> tests failed".
validator_outcome() {
    local log="$1"
    printf ', %s' "$(grep -E '^Result: ' "$log" | tail -n 1 | sed -E 's/^Result: //')"
}

# run <name> <outcome function> <command...>: runs the command with a home of its own and the
# outer deadline, and prints one line: the verdict, the time, what failed, and the log.
run() {
    local name="$1" outcome="$2"; shift 2
    local log="$logs/$name.log"
    local home status started seconds verdict

    if [ "$SECONDS" -ge "$budget_seconds" ]; then
        printf '%-34s NOT RUN: the validators had used up their %d s\n' "$name" "$budget_seconds" | tee -a "$summary"
        failed=1
        return
    fi

    home="$(new_home "$name")"
    started=$SECONDS
    set +e
    HOME="$home" XDG_CONFIG_HOME="$home/.config" timeout --kill-after=30 "$run_seconds" "$@" >"$log" 2>&1
    status=$?
    set -e
    seconds=$((SECONDS - started))

    if [ "$status" -eq 0 ]; then
        verdict="passed"
    elif [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
        verdict="TIMED OUT after $run_seconds s"
        failed=1
    elif [ "$status" -gt 128 ]; then
        verdict="CRASHED (signal $((status - 128)))"
        failed=1
    else
        verdict="FAILED (exit code $status)"
        failed=1
    fi

    printf '%-34s %s in %d s%s; log: %s\n' "$name" "$verdict" "$seconds" "$("$outcome" "$log" "$status")" "$log" \
        | tee -a "$summary"
}

pluginval_run() {
    local name="$1" plugin="$2"; shift 2
    run "$name" pluginval_outcome "$tools/pluginval" --strictness-level 10 --validate-in-process \
        --timeout-ms "$pluginval_quiet_ms" "$@" --validate "$plugin"
}

for format in vst3 lv2; do
    if [ "$format" = vst3 ]; then plugin="$vst3"; else plugin="$uri"; fi

    pluginval_run "pluginval-$format-fixed-order" "$plugin" --random-seed "$fixed_order_seed"

    # pluginval's state restoration sets every parameter from its test thread, restores the
    # state and reads the parameters back at once, with no block processed in between. In
    # JUCE 7.0.5's LV2 host a parameter's value is what the host set last, or what the
    # plug-in reports while it processes a block: a restore in between cannot reach it,
    # whatever the plug-in does. The test passes in the fixed order and fails in random
    # orders at every seed here, on values the plug-in never received. So for the LV2 it
    # runs in the fixed order only; the VST3 runs it in every order.
    extra=()
    if [ "$format" = lv2 ]; then
        printf 'Plugin state restoration\n' >"$logs/lv2-random-order-disabled-tests.txt"
        extra=(--disabled-tests "$logs/lv2-random-order-disabled-tests.txt")
    fi

    for seed in "${seeds[@]}"; do
        pluginval_run "pluginval-$format-random-$seed" "$plugin" --randomise --repeat 3 --random-seed "$seed" ${extra[@]+"${extra[@]}"}
    done
done

run "vst3-validator-extensive" validator_outcome "$tools/vst3-validator" -e "$vst3"

if [ "$failed" -ne 0 ]; then
    echo "run-host-validators: at least one run failed; see the logs in $logs" >&2
fi

exit "$failed"
