#include <gtest/gtest.h>

#include "core/KelpoEditPluginAudioProcessor.h"
#include "core/MessageThreadCallbacks.h"
#include "support/MessagePump.h"

#include <atomic>
#include <memory>
#include <thread>
#include <utility>

// The host builds and destroys instances on threads of its own while the message thread
// dispatches: a callback under way must end before its object goes, and none may come
// after. This thread is the message thread throughout.
namespace kelpo
{
namespace
{
struct Counts
{
    std::atomic<int> ticks { 0 }, updates { 0 };
    std::atomic<bool> clientGone { false };
};

class CountingClient : public MessageThreadCallbacks::Client
{
public:
    explicit CountingClient (Counts& c) : counts (c) {}
    ~CountingClient() override
    {
        callbacks.detach();
        counts.clientGone = true;
    }

    void timerTicked() override
    {
        ++counts.ticks;

        if (onTick)
            onTick();
    }

    void asyncUpdateArrived() override { ++counts.updates; }

    std::function<void()> onTick;
    MessageThreadCallbacks callbacks { *this };

private:
    Counts& counts;
};

bool waitFor (const std::atomic<bool>& flag, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! flag.load())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        std::this_thread::yield();
    }

    return true;
}
} // namespace

TEST (MessageThreadCallbacks, ATickUnderWayEndsBeforeItsObjectIsDestroyedOnAnotherThread)
{
    Counts counts;
    auto client = std::make_unique<CountingClient> (counts);
    std::atomic<bool> destroying { false }, destroyed { false };
    bool goneDuringTick = true;
    bool firstTick = true;
    std::thread host;

    client->onTick = [&]
    {
        if (! std::exchange (firstTick, false))
            return;

        host = std::thread ([&]
        {
            destroying = true;
            client.reset();
            destroyed = true;
        });

        // The host thread is inside the destructor now or soon; it must not get past it
        // while this tick runs.
        waitFor (destroying, 10000);
        goneDuringTick = waitFor (counts.clientGone, 300);
    };

    client->callbacks.startTimer (1);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return destroyed.load(); }));
    host.join();

    EXPECT_FALSE (goneDuringTick);
    EXPECT_EQ (counts.ticks.load(), 1);
}

TEST (MessageThreadCallbacks, NothingArrivesAfterTheObjectIsDestroyedOnAnotherThread)
{
    Counts counts;
    auto client = std::make_unique<CountingClient> (counts);

    std::thread host ([&]
    {
        client->callbacks.startTimer (1);
        client->callbacks.triggerAsyncUpdate();
        client.reset();
    });
    host.join();

    // The update and the timer were armed; with their object gone, neither may arrive.
    int rounds = 0;
    test::pumpMessagesUntil ([&] { return ++rounds > 2000; });
    EXPECT_EQ (counts.updates.load(), 0);
    EXPECT_EQ (counts.ticks.load(), 0);
}

TEST (MessageThreadCallbacks, UpdatesAndTicksArriveOnTheMessageThreadWhileAttached)
{
    Counts counts;
    CountingClient client (counts);
    std::thread other ([&] { client.callbacks.triggerAsyncUpdate(); client.callbacks.startTimer (1); });
    other.join();

    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return counts.updates.load() == 1 && counts.ticks.load() >= 2; }));

    client.callbacks.detach();
    const auto ticks = counts.ticks.load();
    client.callbacks.startTimer (1);
    client.callbacks.triggerAsyncUpdate();
    int rounds = 0;
    test::pumpMessagesUntil ([&] { return ++rounds > 2000; });
    EXPECT_EQ (counts.ticks.load(), ticks) << "a detached timer started again";
    EXPECT_EQ (counts.updates.load(), 1);
}

TEST (ProcessorLifetime, InstancesBuiltAndDestroyedOffTheMessageThreadWhileItDispatches)
{
    // Each instance arms its own updates (a restore, a program change, the link's timer)
    // and goes at once, on a host thread, while this thread dispatches their callbacks.
    std::atomic<bool> done { false };
    juce::MemoryBlock state;

    std::thread host ([&]
    {
        for (int round = 0; round < 12; ++round)
        {
            auto processor = std::make_unique<KelpoEditPluginAudioProcessor>();

            if (state.isEmpty())
                processor->getStateInformation (state);

            processor->setStateInformation (state.getData(), (int) state.getSize());
            processor->setCurrentProgram (round % KelpoEditPluginAudioProcessor::numPrograms);
            processor.reset();
        }

        done = true;
    });

    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return done.load(); }, 60000));
    host.join();

    // Whatever the instances left queued arrives at nothing.
    int rounds = 0;
    test::pumpMessagesUntil ([&] { return ++rounds > 2000; });
}
} // namespace kelpo
