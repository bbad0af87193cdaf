#include "Allocations.h"

#include <malloc.h>

#include <cstdlib>
#include <new>

thread_local bool t_CountAllocations = false;
thread_local long t_Allocations = 0;

namespace {
thread_local bool t_TrackBytes = false;
thread_local long long t_LiveBytes = 0;
thread_local long long t_PeakBytes = 0;
}  // namespace

// Every form of new and delete below ends in these two, so the counts see each of them. The
// usable size is what a block really holds, and it is known again when the block is freed.
[[gnu::noinline]] void* operator new(size_t size) {
    if (t_CountAllocations) ++t_Allocations;
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    if (t_TrackBytes) {
        t_LiveBytes += (long long)malloc_usable_size(p);
        if (t_LiveBytes > t_PeakBytes) t_PeakBytes = t_LiveBytes;
    }
    return p;
}

[[gnu::noinline]] void operator delete(void* p) noexcept {
    if (p && t_TrackBytes) t_LiveBytes -= (long long)malloc_usable_size(p);
    std::free(p);
}

void operator delete(void* p, size_t) noexcept {
    operator delete(p);
}

void* operator new[](size_t size) {
    return operator new(size);
}

void operator delete[](void* p) noexcept {
    operator delete(p);
}

void operator delete[](void* p, size_t) noexcept {
    operator delete(p);
}

// Over-aligned blocks (scene objects and components start on a cache line) are counted alike.
void* operator new(size_t size, std::align_val_t align) {
    if (t_CountAllocations) ++t_Allocations;
    void* p = nullptr;
    if (posix_memalign(&p, size_t(align), size ? size : 1) != 0) throw std::bad_alloc();
    if (t_TrackBytes) {
        t_LiveBytes += (long long)malloc_usable_size(p);
        if (t_LiveBytes > t_PeakBytes) t_PeakBytes = t_LiveBytes;
    }
    return p;
}

void operator delete(void* p, std::align_val_t) noexcept {
    operator delete(p);
}

void operator delete(void* p, size_t, std::align_val_t) noexcept {
    operator delete(p);
}

namespace Tolm::Bench {

HeapPeak::HeapPeak() {
    t_LiveBytes = 0;
    t_PeakBytes = 0;
    t_TrackBytes = true;
}

HeapPeak::~HeapPeak() {
    t_TrackBytes = false;
}

std::size_t HeapPeak::peakBytes() const {
    return std::size_t(t_PeakBytes);
}

}  // namespace Tolm::Bench
