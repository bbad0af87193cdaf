// The benchmark binary's own operator new and delete, which count what a measured loop asks of
// the heap: allocations (a hot path that starts allocating shows up as allocs/iter) and the
// peak of live bytes (what a parse holds at its worst).
#pragma once
#include <cstddef>

extern thread_local bool t_CountAllocations;
extern thread_local long t_Allocations;

namespace Tolm::Bench {

// Live heap bytes of this thread from construction on, and their peak. One at a time.
class HeapPeak {
public:
    HeapPeak();
    ~HeapPeak();
    HeapPeak(const HeapPeak&) = delete;
    HeapPeak& operator=(const HeapPeak&) = delete;
    std::size_t peakBytes() const;
};

}  // namespace Tolm::Bench
