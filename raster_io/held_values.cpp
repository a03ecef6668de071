// The absolute values a map's cells hold (see held_values.h).

#include "held_values.h"

#include <algorithm>
#include <cstdint>

namespace vlm_io {

// Sizes the bitmap at 2^20 / 64 = 16384 words and keeps 2^31 / 2^20 + 1 = 2049 span counters, so
// that Mark's index a / kValues stays in range even for a = 2^31 (span 2048).
HeldValues::HeldValues(int64_t first)
    : m_First(first), m_Bits(static_cast<size_t>(kValues / 64), 0), m_Spans(kSpans, 0) {}

// The windows are not compared, so a bit here stands for the same value in both only when the two
// share m_First.
void HeldValues::Merge(const HeldValues& other) {
    for (size_t k = 0; k < m_Bits.size(); ++k) m_Bits[k] |= other.m_Bits[k];
    for (size_t k = 0; k < m_Spans.size(); ++k) m_Spans[k] += other.m_Spans[k];
    m_Largest = std::max(m_Largest, other.m_Largest);
}

std::optional<int64_t> HeldValues::FirstFree(const std::function<bool(int64_t)>& exact) const {
    for (int64_t at = 0; at < kValues && m_First + at <= INT32_MAX; ++at) {
        const uint64_t word = m_Bits[static_cast<size_t>(at / 64)];
        // A full word skips the rest of its 64 values: at 64, at becomes 127 and the loop's step
        // lands on 128.
        if (word == ~uint64_t{0}) {
            at += 63 - at % 64;
            continue;
        }
        if ((word >> (at % 64) & 1u) == 0 && exact(m_First + at)) return m_First + at;
    }
    return std::nullopt;
}

// Counts are marks rather than distinct values, so only a span marked fewer than 2^20 times surely
// has a free value; the search starts at the span holding |from|, can return a start below |from|,
// and takes only spans wholly under |below|.
std::optional<int64_t> HeldValues::SpanWithFree(int64_t from, int64_t below) const {
    for (int64_t span = from / kValues; span < kSpans && (span + 1) * kValues <= below; ++span)
        if (m_Spans[static_cast<size_t>(span)] < static_cast<uint64_t>(kValues)) return span * kValues;
    return std::nullopt;
}

}  // namespace vlm_io
