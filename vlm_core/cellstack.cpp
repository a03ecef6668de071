/*
 * Manages the stack's single malloc'd array. Reserve reallocates to an exact pair count and never
 * shrinks. Grow, called by Push when the array is full, doubles the size but adds at most
 * 10,000,000 pairs per step. A move hands the array over and leaves the source empty with capacity
 * 0.
 */
#include "cellstack.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

namespace vlm {

namespace {
constexpr size_t GROWTH_CAP = 10000000;  // pairs added at most per growth step
}

CCellStack::CCellStack(int64_t n) {
    if (n < 0) throw std::length_error("CCellStack: negative reservation");
    // A failed reservation in the constructor becomes std::bad_alloc.
    if (n > 0 && !Reserve(n)) throw std::bad_alloc();
}

CCellStack::~CCellStack() { std::free(m_Data); }

CCellStack::CCellStack(CCellStack&& other) noexcept
    : m_Data(std::exchange(other.m_Data, nullptr)),
      m_Size(std::exchange(other.m_Size, 0)),
      m_Capacity(std::exchange(other.m_Capacity, 0)) {}

CCellStack& CCellStack::operator=(CCellStack&& other) noexcept {
    if (this != &other) {
        std::free(m_Data);
        m_Data = std::exchange(other.m_Data, nullptr);
        m_Size = std::exchange(other.m_Size, 0);
        m_Capacity = std::exchange(other.m_Capacity, 0);
    }
    return *this;
}

bool CCellStack::Reserve(int64_t n) {
    // A request of zero, a negative count, or a count not above the current capacity succeeds
    // without change.
    if (n <= 0 || static_cast<uint64_t>(n) <= m_Capacity) return true;
    // Rejects counts whose byte size would overflow size_t before the multiply.
    if (static_cast<uint64_t>(n) > std::numeric_limits<size_t>::max() / sizeof(Pair)) return false;
    void* p = std::realloc(m_Data, static_cast<size_t>(n) * sizeof(Pair));
    if (p == nullptr) return false;  // the old array stays untouched
    m_Data = static_cast<Pair*>(p);
    m_Capacity = static_cast<size_t>(n);
    return true;
}

void CCellStack::Free() {
    std::free(m_Data);
    m_Data = nullptr;
    m_Size = 0;
    m_Capacity = 0;
}

bool CCellStack::Grow() {
    // Push calls Grow only when the size equals the capacity, so an empty stack here has capacity
    // 0 and reserves a single pair.
    if (m_Size == 0) return Reserve(m_Capacity > 0 ? static_cast<int64_t>(m_Capacity) : 1);
    const size_t n = m_Size;
    // For example, 4 pairs grow to 8, while 30,000,000 grow to 40,000,000.
    const size_t grown = n + (n < GROWTH_CAP ? n : GROWTH_CAP);
    if (grown > static_cast<size_t>(std::numeric_limits<int64_t>::max())) return false;
    return Reserve(static_cast<int64_t>(grown));
}

}  // namespace vlm
