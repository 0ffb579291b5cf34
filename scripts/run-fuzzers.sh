#!/usr/bin/env bash
# Builds the libFuzzer targets with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-fuzz, writes their seed corpora, and runs each target for a while (60 s unless
# KELPO_FUZZ_SECONDS says otherwise). A crash, a leak, undefined behaviour or a hang
# fails the run; the input that caused it is kept in build-fuzz/artifacts/<target>/.
set -euo pipefail

top="$(cd "$(dirname "$0")/.." && pwd)"
fuzz_build="$top/build-fuzz"
jobs="${KELPO_JOBS:-$(nproc 2>/dev/null || echo 2)}"
seconds="${KELPO_FUZZ_SECONDS:-60}"
targets=(SavedStateFuzzer ReplyReceiveFuzzer NrpnAssemblyFuzzer RecordsFuzzer PanelPatchFuzzer)

# Only the fuzz targets and the seed writer are built (see KELPO_FUZZ).
fuzz_started=$SECONDS
cmake -S "$top" -B "$fuzz_build" \
    -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
    -DKELPO_FUZZ=ON \
    -DKELPO_BUILD_TESTS=OFF \
    -DKELPO_BUILD_BENCHMARKS=OFF
cmake --build "$fuzz_build" --target "${targets[@]}" KelpoFuzzSeeds --parallel "$jobs"
echo "The fuzz build took $((SECONDS - fuzz_started)) s"

# Any sanitizer report ends the process with an error; JUCE stays initialised until the
# process ends (see the targets), so its singletons are never reported as leaks.
export ASAN_OPTIONS="abort_on_error=0:detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

seeds="$fuzz_build/seeds"
rm -rf "$seeds"
(cd "$fuzz_build" && ./tests/fuzz/KelpoFuzzSeeds "$seeds")

declare -A seed_folder=(
    [SavedStateFuzzer]=state
    [ReplyReceiveFuzzer]=replies
    [NrpnAssemblyFuzzer]=nrpn
    [RecordsFuzzer]=records
    [PanelPatchFuzzer]=records
)

failed=0

for target in "${targets[@]}"; do
    corpus="$fuzz_build/corpus/$target"
    artifacts="$fuzz_build/artifacts/$target"
    log="$fuzz_build/artifacts/$target.log"
    mkdir -p "$corpus" "$artifacts"

    set +e
    # -timeout: one input that takes this long counts as a hang; the outer timeout catches
    # a fuzzer that never ends.
    timeout --kill-after=30 $((seconds + 120)) "$fuzz_build/tests/fuzz/$target" \
        -max_total_time="$seconds" \
        -timeout=20 \
        -rss_limit_mb=4096 \
        -max_len=600000 \
        -print_final_stats=1 \
        -artifact_prefix="$artifacts/" \
        "$corpus" "$seeds/${seed_folder[$target]}" >"$log" 2>&1
    status=$?
    set -e

    tail -n 15 "$log"

    if [ "$status" -ne 0 ]; then
        echo "$target failed (exit code $status): its output is in $log, the input in $artifacts/" >&2
        failed=1
    else
        echo "$target ran ${seconds} s without a fault"
    fi
done

exit "$failed"
