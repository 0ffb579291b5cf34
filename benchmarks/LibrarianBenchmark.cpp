#include <benchmark/benchmark.h>

#include "Figures.h"
#include "LinkBench.h"
#include "support/FakeDialogSeam.h"
#include "support/MessagePump.h"

#include "editor/HoldingWindowComponent.h"
#include "librarian/PatchPatternSequence.h"
#include "link/SysExCodec.h"

#include <atomic>
#include <memory>

namespace kelpo
{
namespace
{
constexpr int sequenceBankSize = 425984;
constexpr int fastestRate = 110000;   // bytes per second, the send rate "fastest"

// A sequence bank loaded from its file and sent, as Load and Send do it: the message
// thread's part (the staged read, the encoding and the paced schedule) and the time to the
// last packet on the wire, against the schedule's own length at the fastest rate.
void loadAndSendSequenceBank (benchmark::State& state)
{
    bench::LinkBench bench (1);
    test::FakeDialogSeam dialogs;
    HoldingWindowComponent window (bench.getProcessor(), dialogs);
    auto& tab = *window.getLibrarianTab();
    tab.setBounds (0, 0, 820, 620);
    tab.sequencesButton.triggerClick();
    tab.bankButton.triggerClick();
    test::pumpMessagesUntil ([&] { return tab.getMode() == sequences && tab.isBankMode(); });

    juce::TemporaryFile file (".bseq");
    const auto bank = bench::Figures::patternedBytes (sequenceBankSize, 7);
    file.getFile().replaceWithData (bank.data(), bank.size());

    const auto encoded = (double) SysExCodec::encodedSize (sequenceBankSize);
    // Paced SysEx data falls due at twice its byte time after a 20 ms start (its running
    // offset counts as its position too); only the firmware goes out at the nominal rate.
    const auto scheduleSeconds = 0.020 + 2.0 * encoded / fastestRate;

    std::atomic<juce::int64> received { 0 };
    std::atomic<double> lastArrivalMs { 0.0 };
    bench.setReceiver ([&] (const juce::uint8*, int numBytes)
    {
        received += numBytes;
        lastArrivalMs = juce::Time::getMillisecondCounterHiRes();
    });

    std::vector<double> messageThreadMs, wireRatio;

    for (auto _ : state)
    {
        received = 0;
        const auto started = juce::Time::getMillisecondCounterHiRes();

        tab.loadOrSaveFile (false, {});
        dialogs.answerOpen (file.getFile());
        tab.sendButton.triggerClick();
        test::pumpMessagesUntil ([&] { return received.load() > 0 || bench.link().getEntries (false).size() == 0; }, 0);
        const auto scheduled = juce::Time::getMillisecondCounterHiRes();

        if (! test::pumpMessagesUntil ([&] { return received.load() >= (juce::int64) encoded; }, 60000))
        {
            state.SkipWithError ("the bank did not reach the output");
            break;
        }

        const auto wireSeconds = (lastArrivalMs.load() - started) / 1000.0;
        state.SetIterationTime (wireSeconds);
        messageThreadMs.push_back (scheduled - started);
        wireRatio.push_back (wireSeconds / scheduleSeconds);

        // The busy window of this transfer ends with its last packet's due time.
        test::pumpMessagesUntil ([] { return false; }, 400);
    }

    const auto work = bench::Figures::spreadOf (messageThreadMs);
    const auto ratio = bench::Figures::spreadOf (wireRatio);
    state.counters["load_encode_schedule_ms"] = work.median;
    state.counters["wire_x_schedule"] = ratio.median;
    bench::Figures::printComparison (state, "Sequence bank (425,984 bytes) loaded and sent",
                                     "load, encode and schedule " + juce::String (work.median, 1) + " ms; last packet out after "
                                         + juce::String (ratio.median, 3) + " of the schedule",
                                     "the paced schedule of " + juce::String (scheduleSeconds, 2) + " s at 110,000 bytes/s");
}
} // namespace
} // namespace kelpo

BENCHMARK (kelpo::loadAndSendSequenceBank)->UseManualTime()->Iterations (2)->Unit (benchmark::kSecond);
