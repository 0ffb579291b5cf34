#pragma once

#include <atomic>

namespace kelpo
{
/** What the host asks of the link: a program to make current and a send of the current
    preset (after a state restore). Neither goes through the job slot, so neither is ever
    refused: the latest program asked for wins, and the MIDI thread takes both on its next
    pass. Any thread may ask; only the MIDI thread takes.
*/
class HostRequests
{
public:
    static constexpr int noProgram = -1;

    void requestProgram (int index) noexcept { program = index; }

    /** The program asked for and not yet made current, or noProgram. */
    int getRequestedProgram() const noexcept { return program.load(); }

    /** MIDI thread: the program has been made current; a newer request stays. */
    void programDone (int index) noexcept { program.compare_exchange_strong (index, noProgram); }

    /** While an editor is open the host's program is selected through it, on the message
        thread: it waits here until then (the latest one wins). */
    void requestProgramThroughEditor (int index) noexcept { programForEditor = index; }
    int getProgramForEditor() const noexcept { return programForEditor.load(); }
    /** The editor has passed it on; a newer request stays. */
    void programForEditorDone (int index) noexcept { programForEditor.compare_exchange_strong (index, noProgram); }
    /** Takes it back for the MIDI thread when no editor will select it. */
    int takeProgramForEditor() noexcept { return programForEditor.exchange (noProgram); }

    /** The latest program the host asked for that is not current yet, whichever way it
        goes, or noProgram. */
    int getProgramAskedFor() const noexcept
    {
        const auto viaEditor = programForEditor.load();
        return viaEditor != noProgram ? viaEditor : program.load();
    }

    /** Neither way of a program asked for goes on. */
    void forgetPrograms() noexcept
    {
        program = noProgram;
        programForEditor = noProgram;
    }

    void requestEditBufferSend() noexcept { editBufferSend = true; }
    bool isEditBufferSendRequested() const noexcept { return editBufferSend.load(); }
    bool takeEditBufferSend() noexcept { return editBufferSend.exchange (false); }

private:
    std::atomic<int> program { noProgram };
    std::atomic<int> programForEditor { noProgram };
    std::atomic<bool> editBufferSend { false };
};
} // namespace kelpo
