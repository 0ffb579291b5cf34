#pragma once

#include <atomic>

namespace kelpo
{
/** Whether an editor window is open and which of its tabs is in front, as the editor
    publishes it: the MIDI thread learns these from here, never from a pointer to a window
    the host may be deleting. */
class EditorPresence
{
public:
    void set (bool isOpen, int currentTabIndex) noexcept
    {
        tabIndex = isOpen ? currentTabIndex : -1;
        open = isOpen;
    }

    bool isOpen() const noexcept { return open.load(); }
    int getTabIndex() const noexcept { return tabIndex.load(); }

    /** The tab in front, or -1 while no editor is open. */
    int getOpenTab() const noexcept { return open.load() ? tabIndex.load() : -1; }

private:
    std::atomic<bool> open { false };
    std::atomic<int> tabIndex { -1 };
};
} // namespace kelpo
