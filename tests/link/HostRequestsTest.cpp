/*
 * Checks how HostRequests passes host program changes and edit buffer send requests to the MIDI
 * thread: the latest program requested replaces any earlier one, programDone clears a program only
 * if no newer one arrived, and any number of send requests is taken once.
 */
#include <gtest/gtest.h>

#include "link/HostRequests.h"

#include <atomic>
#include <thread>

namespace kelpo
{
TEST (HostRequests, TheLatestProgramWinsAndOneAskedForMeanwhileStays)
{
    HostRequests requests;
    EXPECT_EQ (requests.getRequestedProgram(), HostRequests::noProgram);

    requests.requestProgram (7);
    // Program 0 is a real program, distinct from noProgram, and it replaces 7 rather than queuing
    // behind it.
    requests.requestProgram (0);
    EXPECT_EQ (requests.getRequestedProgram(), 0);

    // The MIDI thread took 0; the host asks for 12 before it is done.
    const auto taken = requests.getRequestedProgram();
    requests.requestProgram (12);
    // Marking 0 done must leave 12 in place, since 12 arrived after 0 was taken.
    requests.programDone (taken);
    EXPECT_EQ (requests.getRequestedProgram(), 12);

    requests.programDone (12);
    EXPECT_EQ (requests.getRequestedProgram(), HostRequests::noProgram);
}

TEST (HostRequests, AnEditBufferSendIsTakenOnce)
{
    HostRequests requests;
    EXPECT_FALSE (requests.takeEditBufferSend());

    requests.requestEditBufferSend();
    // Two requests collapse into one, so the second take below returns false.
    requests.requestEditBufferSend();
    EXPECT_TRUE (requests.isEditBufferSendRequested());
    EXPECT_TRUE (requests.takeEditBufferSend());
    EXPECT_FALSE (requests.takeEditBufferSend());
}

TEST (HostRequests, AHostThreadAskingWhileTheMidiThreadTakesEndsOnTheLastProgram)
{
    HostRequests requests;
    std::atomic<bool> hostDone { false };
    int current = -1;

    std::thread host ([&]
    {
        for (int i = 0; i < 20000; ++i)
            requests.requestProgram (i % 50);

        // The final request of 0 is what the loop must end on, however many of the 20000 before it
        // were skipped.
        requests.requestProgram (0);
        hostDone = true;
    });

    // The MIDI thread's way: make the program current, then mark it done.
    for (;;)
    {
        // The flag is read before the program: once it reads true, every host request has already
        // been made, so a following noProgram means the last one was marked done.
        const auto finished = hostDone.load();
        const auto program = requests.getRequestedProgram();

        if (program != HostRequests::noProgram)
        {
            current = program;
            requests.programDone (program);
        }
        else if (finished)
        {
            break;
        }
    }

    host.join();
    EXPECT_EQ (current, 0);
}
} // namespace kelpo
