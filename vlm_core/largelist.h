// A list of a fixed number of values in a large array, made and unmade on
// all cores: on a large landscape the first touch of fresh memory costs more
// than what is then written there, and it costs as much on one core as the
// work it holds up.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>

#include "largearray.h"
#include "parallel.h"

namespace vlm {

template <class T>
class LargeList {
public:
    // `n` values made as T() are.
    explicit LargeList(size_t n) : m_Items(MakeLargeArray<T>(n)), m_Size(n) {
        ParallelBlocks(n, kGrain, [this](size_t bgn, size_t end) {
            for (size_t i = bgn; i < end; ++i) new (&m_Items[i]) T();
        });
    }
    LargeList(const LargeList&) = delete;
    LargeList& operator=(const LargeList&) = delete;
    ~LargeList() {
        if (std::is_trivially_destructible<T>::value) return;
        try {
            ParallelBlocks(m_Size, kGrain, [this](size_t bgn, size_t end) {
                for (size_t i = bgn; i < end; ++i) m_Items[i].~T();
            });
        } catch (...) {
            // The pool failed to start: what was not unmade is left.
        }
    }

    size_t size() const { return m_Size; }
    T* data() { return m_Items.get(); }
    T& operator[](size_t i) { return m_Items[i]; }
    const T& operator[](size_t i) const { return m_Items[i]; }

private:
    static_assert(std::is_nothrow_default_constructible<T>::value, "values are made on the pool");
    static constexpr size_t kGrain = size_t(1) << 15;
    LargeArray<T> m_Items;
    size_t m_Size;
};

}  // namespace vlm
