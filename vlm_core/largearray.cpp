// Large arrays mapped on their own and offered to the large pages (see largearray.h).
#include "largearray.h"

#include "parallel.h"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vlm {

namespace {

constexpr size_t kLargePage = size_t(2) << 20;

size_t RoundUp(size_t bytes, size_t to) { return (bytes + to - 1) / to * to; }

}  // namespace

void* AllocateLarge(size_t bytes) {
#if defined(__linux__)
    if (bytes >= kLargeArrayBytes) {
        // Mapped with a large page of slack, then cut to start on a large
        // page boundary: the whole array can lie on large pages. Not once
        // memory ran out on more threads: a step run again on one thread
        // then asks for no room a run on one thread would only ask for
        // speed, and has at each array what such a run had beside it.
        const size_t length = RoundUp(bytes, kLargePage);
        const size_t slack = RunningShortOfMemory() ? 0 : kLargePage;
        if (length < bytes || length + kLargePage < length) throw std::bad_alloc();
        const auto map_it = [&] {
            return ::mmap(nullptr, length + slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        };
        void* map = map_it();
        // Under a limit of the address space the heap gives back the free
        // room at its top, and the pool's idle threads their stacks, first.
        if (map == MAP_FAILED && TrimHeapTop()) map = map_it();
        if (map == MAP_FAILED && GiveBackIdleThreads()) map = map_it();
        if (map == MAP_FAILED) throw std::bad_alloc();
        const uintptr_t start = reinterpret_cast<uintptr_t>(map);
        const uintptr_t aligned = slack > 0 ? RoundUp(start, kLargePage) : start;
        if (aligned > start) ::munmap(map, aligned - start);
        const size_t tail = slack - (aligned - start);
        if (tail > 0) ::munmap(reinterpret_cast<void*>(aligned + length), tail);
        // Only advice: where the system keeps large pages for those who ask
        // (or gives them to all, or to none), nothing changes but the speed.
        ::madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
        return reinterpret_cast<void*>(aligned);
    }
#endif
    void* memory = std::malloc(bytes > 0 ? bytes : 1);
    if (memory == nullptr && TrimHeapTop()) memory = std::malloc(bytes > 0 ? bytes : 1);
    if (memory == nullptr && GiveBackIdleThreads()) memory = std::malloc(bytes > 0 ? bytes : 1);
    if (memory == nullptr) throw std::bad_alloc();
    return memory;
}

void FreeLarge(void* memory, size_t bytes) noexcept {
    if (memory == nullptr) return;
#if defined(__linux__)
    if (bytes >= kLargeArrayBytes) {
        ::munmap(memory, RoundUp(bytes, kLargePage));
        return;
    }
#endif
    std::free(memory);
}

}  // namespace vlm
