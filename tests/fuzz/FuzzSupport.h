#pragma once

namespace kelpo::fuzz
{
/** Reports a broken property of the code under test and ends the run, so libFuzzer keeps
    the input that caused it. */
[[noreturn]] void fail (const char* what);

/** Runs what the input left on the message queue, so that every input frees what it
    allocated and LeakSanitizer's check after each input has nothing to report. */
void dispatchPendingMessages();

/** JUCE stays initialised until the process ends, so its singletons stay reachable and
    LeakSanitizer takes none of them for a leak. */
void keepJuceInitialised();
} // namespace kelpo::fuzz
