#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test with the services it needs; then
# runs the host validators on the built plug-ins (scripts/run-host-validators.sh); then
# screenshots each editor tab of the Standalone app (scripts/check-standalone-screenshots.sh);
# then runs the tests of the threaded parts again, built with ThreadSanitizer in build-tsan;
# then runs each fuzz target for a minute (scripts/run-fuzzers.sh, in build-fuzz).
set -euo pipefail

top="$(cd "$(dirname "$0")/.." && pwd)"
build="$top/build"
tsan_build="$top/build-tsan"
jobs="$(nproc 2>/dev/null || echo 2)"

"$top/scripts/install-dependencies.sh"
"$top/scripts/build.sh" "$build"

# The ThreadSanitizer tree builds only the test executable (see KELPO_TESTS_ONLY).
tsan_started=$SECONDS
cmake -S "$top" -B "$tsan_build" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" \
    -DKELPO_TESTS_ONLY=ON \
    -DKELPO_BUILD_BENCHMARKS=OFF \
    -DKELPO_SANITIZER=thread
cmake --build "$tsan_build" --target KelpoEditTests --parallel "$jobs"
echo "The ThreadSanitizer build took $((SECONDS - tsan_started)) s"

export KELPO_LOG_DIR="$build/test-logs"
mkdir -p "$KELPO_LOG_DIR"

# shellcheck source=services.sh
. "$top/scripts/services.sh"
trap kelpo_stop_services EXIT

kelpo_start_xvfb
kelpo_start_jack

failed=0

cd "$build"
ctest --output-on-failure --timeout 300 --parallel "$jobs" || failed=1

# The built VST3 and LV2 under the host validators: pluginval in its fixed and in random
# orders, and the VST3 SDK's validator.
"$top/scripts/run-host-validators.sh" "$build" || failed=1

# The real Standalone app under Xvfb: a screenshot of each tab, checked pixel by pixel.
timeout --kill-after=30 900 "$top/scripts/check-standalone-screenshots.sh" "$build" || failed=1

# The suites of the parts that run on more than one thread.
tsan_filter="MIDIThread*:JobSlot*:PacedSending*:PacedSender*:SendRate*:Link.*:LinkClockEdges*:SystemLinkClock*"
tsan_filter+=":MidiDevices*:NrpnEntryQueue*:RingBuffer*:Crc32.*:HostParameters*:HostParameterChangeQueue*"
tsan_filter+=":AllocationCounter*:SynthInput*:MessageThreadCallbacks*:ProcessorLifetime*:HostPresetSends*"
tsan_filter+=":SimulatedKelpo6*:VirtualMidiPortSystem*:TimerHandOver*:Jobs*:Replies*:EditBufferHandOver*:HostRequests*:Processor.Quick*:Processor.AProgramChange*"
tsan_filter+=":EditorWindowAsTheLinksView*:SettingsTabDeviceLists*:EditorWindowOpenClose*"
tsan_filter+=":FirmwareFlows*:EachKind/FirmwareRestore*:LibrarianThreads*"
tsan_filter+=":EditTabHostProgram*:EditTabOnTheSynthesizer*:EditTabPanelOnTheSynthesizer*:EditTabPanelThreads*"
tsan_tests="$tsan_build/tests/KelpoEditTests"
tsan_log="$tsan_build/tsan-tests.log"

# Any report fails the run (exit code 66), after all reports of the run have been printed.
export TSAN_OPTIONS="halt_on_error=0 exitcode=66 second_deadlock_stack=1 suppressions=$top/tests/tsan.supp"

# This ThreadSanitizer cannot map its shadow memory under some kernels' address layout
# randomisation; the tests then run with it turned off.
tsan_prefix=()
if ! probe="$("$tsan_tests" --gtest_list_tests --gtest_filter='Crc32.*' 2>&1)"; then
    if grep -q "unexpected memory mapping" <<<"$probe"; then
        tsan_prefix=(setarch "$(uname -m)" -R)
    else
        echo "$probe" >&2
    fi
fi

tsan_started=$SECONDS
set +e
timeout --kill-after=30 1200 "${tsan_prefix[@]}" "$tsan_tests" --gtest_filter="$tsan_filter" 2>&1 \
    | tee "$tsan_log"
tsan_status="${PIPESTATUS[0]}"
set -e
tsan_reports="$(grep -c '^WARNING: ThreadSanitizer:' "$tsan_log" || true)"
echo "The ThreadSanitizer run took $((SECONDS - tsan_started)) s, exit code $tsan_status," \
    "$tsan_reports report(s); its output is in $tsan_log"
if [ "$tsan_status" -eq 124 ] || [ "$tsan_status" -eq 137 ]; then
    echo "The ThreadSanitizer run did not finish within its 20 minutes" >&2
fi
if [ "$tsan_status" -ne 0 ] || [ "$tsan_reports" -ne 0 ]; then
    failed=1
fi

# The fuzz targets, with AddressSanitizer and UndefinedBehaviorSanitizer.
"$top/scripts/run-fuzzers.sh" || failed=1

exit "$failed"
