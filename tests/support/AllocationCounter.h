#pragma once

#include <cstddef>

namespace kelpo::test
{
/** Counts the heap allocations made by the current thread while an instance lives.
    The test executable replaces the global operator new to do the counting. */
class AllocationCounter
{
public:
    AllocationCounter() noexcept;
    ~AllocationCounter();

    std::size_t getCount() const noexcept;

private:
    std::size_t startCount;
    bool wasCounting;
};
} // namespace kelpo::test
