// The absolute values a map's cells hold, gathered in one pass over them in
// memory of fixed size whatever the map's size, for a no-data value no cell holds.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vlm_io {

// Those of a window of 2^20 values from |first| on in a bitmap, the largest
// of all, and how many marks fall in each span of 2^20 values (a span marked
// fewer times than it has values has a value none of them holds).
class HeldValues {
public:
    static constexpr int64_t kValues = int64_t{1} << 20;
    explicit HeldValues(int64_t first = 1);
    // |a| lies in [0, 2^31], the absolute values of 32-bit integers.
    void Mark(int64_t a) {
        const int64_t at = a - m_First;
        if (at >= 0 && at < kValues) m_Bits[static_cast<size_t>(at >> 6)] |= uint64_t{1} << (at & 63);
        if (a > m_Largest) m_Largest = a;
        ++m_Spans[static_cast<size_t>(a / kValues)];
    }
    // Adds the marks of |other|, of the same window.
    void Merge(const HeldValues& other);
    // The smallest value of the window that no mark holds and |exact| takes.
    std::optional<int64_t> FirstFree(const std::function<bool(int64_t)>& exact) const;
    int64_t First() const { return m_First; }
    int64_t Largest() const { return m_Largest; }
    // The first span from |from| on, below |below|, that some value of it
    // is free in.
    std::optional<int64_t> SpanWithFree(int64_t from, int64_t below) const;

private:
    static constexpr int64_t kSpans = (int64_t{1} << 31) / kValues + 1;
    int64_t m_First;
    std::vector<uint64_t> m_Bits;
    int64_t m_Largest = 0;
    std::vector<uint64_t> m_Spans;
};

}  // namespace vlm_io
