#include "core/MessageThreadCallbacks.h"

namespace kelpo
{
class MessageThreadCallbacks::Core : public juce::Timer,
                                     public juce::AsyncUpdater
{
public:
    explicit Core (Client& c) : client (&c) {}

    ~Core() override
    {
        stopTimer();
        cancelPendingUpdate();
    }

    void timerCallback() override
    {
        const juce::ScopedLock sl (lock);

        if (client != nullptr)
            client->timerTicked();
    }

    void handleAsyncUpdate() override
    {
        const juce::ScopedLock sl (lock);

        if (client != nullptr)
            client->asyncUpdateArrived();
    }

    /** Without the lock: the threads that start and trigger never wait for a callback.
        One that starts or triggers just as the client goes only reaches the core. */
    bool isAttached() const noexcept { return attached.load(); }

    void detach()
    {
        // Waits for a callback under way; the lock is reentrant, so a client that is
        // detached from inside its own callback goes on at once.
        const juce::ScopedLock sl (lock);
        attached = false;
        client = nullptr;
        stopTimer();
        cancelPendingUpdate();
    }

private:
    juce::CriticalSection lock;
    Client* client;
    std::atomic<bool> attached { true };
};

MessageThreadCallbacks::MessageThreadCallbacks (Client& client)
    : core (std::make_shared<Core> (client))
{
}

MessageThreadCallbacks::~MessageThreadCallbacks()
{
    detach();

    // The framework's timer thread may still hold the core's address for a moment: the
    // core goes on the message thread, where no callback can be under way beside it. When
    // no message loop will run again, the queue releases the call, and with it the core.
    auto last = std::move (core);
    juce::MessageManager::callAsync ([last] {});
}

void MessageThreadCallbacks::startTimer (int periodMs)
{
    if (core->isAttached())
        core->startTimer (periodMs);
}

void MessageThreadCallbacks::stopTimer()
{
    core->stopTimer();
}

void MessageThreadCallbacks::triggerAsyncUpdate()
{
    if (core->isAttached())
        core->triggerAsyncUpdate();
}

void MessageThreadCallbacks::cancelPendingUpdate()
{
    core->cancelPendingUpdate();
}

void MessageThreadCallbacks::detach()
{
    core->detach();
}
} // namespace kelpo
