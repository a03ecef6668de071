// Memory for the large arrays of a run (a landscape's cells, a result set's
// values): mapped on its own and offered to the system's large pages, so that
// touching a landscape-sized array costs a fault per 2 MiB rather than per 4 KiB.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace vlm {

// Arrays of at least this many bytes are mapped on their own; smaller ones
// come from the heap.
constexpr size_t kLargeArrayBytes = size_t(2) << 20;

// `bytes` of memory, not cleared (what a large mapping holds is zero, a heap
// block anything); std::bad_alloc when there is none. Freed by FreeLarge with
// the same byte count.
void* AllocateLarge(size_t bytes);
void FreeLarge(void* memory, size_t bytes) noexcept;

struct LargeArrayDeleter {
    size_t bytes = 0;
    void operator()(void* memory) const noexcept { FreeLarge(memory, bytes); }
};

// An array of n values, not initialised (n 0 gives room for one).
template <class T>
using LargeArray = std::unique_ptr<T[], LargeArrayDeleter>;

template <class T>
LargeArray<T> MakeLargeArray(size_t n) {
    const size_t bytes = (n > 0 ? n : 1) * sizeof(T);
    return LargeArray<T>(static_cast<T*>(AllocateLarge(bytes)), LargeArrayDeleter{bytes});
}

// The same for a standard container.
template <class T>
struct LargeAllocator {
    typedef T value_type;
    LargeAllocator() = default;
    template <class U>
    LargeAllocator(const LargeAllocator<U>&) {}
    T* allocate(size_t n) {
        if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(AllocateLarge(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept { FreeLarge(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const LargeAllocator<U>&) const { return true; }
    template <class U>
    bool operator!=(const LargeAllocator<U>&) const { return false; }
};

}  // namespace vlm
