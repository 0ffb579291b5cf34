#pragma once

#include <juce_events/juce_events.h>

#include <memory>

namespace kelpo
{
/** A timer and an asynchronous update for an object that the host may build and destroy
    on a thread of its own while the message thread runs.

    A juce::Timer or juce::AsyncUpdater destroyed off the message thread can still be
    called back while it goes: the framework's timer thread picks a timer under its lock
    and calls it after letting go, and an update message checks its flag before it calls.
    So here the framework's objects live apart, in a core that only the message thread
    deletes. Each callback reaches the client under the core's lock; detach() takes that
    lock, so it waits for a callback under way, and after it no callback reaches the
    client. The owner detaches first thing in its destructor, before anything a callback
    uses goes; the destructor detaches too and hands the core to the message thread.
*/
class MessageThreadCallbacks
{
public:
    class Client
    {
    public:
        virtual ~Client() = default;

        /** Message thread: the timer's period has passed. */
        virtual void timerTicked() {}

        /** Message thread: an update triggered from any thread has arrived. */
        virtual void asyncUpdateArrived() {}
    };

    explicit MessageThreadCallbacks (Client& client);
    ~MessageThreadCallbacks();

    /** Any thread. */
    void startTimer (int periodMs);
    void stopTimer();
    void triggerAsyncUpdate();
    void cancelPendingUpdate();

    /** Any thread: stops both callbacks and waits for one under way on the message thread
        (unless called from inside it); none reaches the client afterwards, and the other
        operations do nothing any more. */
    void detach();

private:
    class Core;
    std::shared_ptr<Core> core;

    JUCE_DECLARE_NON_COPYABLE (MessageThreadCallbacks)
};
} // namespace kelpo
