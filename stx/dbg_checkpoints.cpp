/*
 * Records checkpoint ids into a fixed ring of atomic slots and prints the newest of them, oldest
 * first, one "[id]" line each. Record claims a slot by one atomic increment of the count modulo
 * the capacity, so once the ring is full each id overwrites the oldest. LastIds walks back from
 * the cursor, the slot of the newest id, and both text getters format its result. One process-wide
 * history is built during static initialisation and lives until exit.
 */
#include "dbg_checkpoints.h"

#include <algorithm>
#include <cassert>

namespace stx {

CCheckPointHistory::CCheckPointHistory(int32_t capacity)
    : m_Capacity(capacity > 0 ? capacity : 1), m_CPH(static_cast<size_t>(m_Capacity)) {
    for (auto& slot : m_CPH) slot.store(0, std::memory_order_relaxed);
    assert(m_CPH.size() > 0 && "m_CPH.size() > 0");
}

int64_t CCheckPointHistory::Record(int32_t id) {
    const int64_t slot = m_Count.fetch_add(1, std::memory_order_relaxed) % m_Capacity;
    m_CPH[static_cast<size_t>(slot)].store(id, std::memory_order_relaxed);
    return slot;
}

std::vector<int32_t> CCheckPointHistory::LastIds(int32_t n) const {
    std::vector<int32_t> ids;
    const int64_t count = get_Count();
    const int64_t cursor = get_Cursor();
    if (n <= 0 || cursor < 0) return ids;
    const int64_t k = std::min<int64_t>({static_cast<int64_t>(n), count, static_cast<int64_t>(m_Capacity)});
    ids.reserve(static_cast<size_t>(k));
    for (int64_t i = k - 1; i >= 0; --i) {
        // Adding the capacity before the second modulo keeps the slot non-negative: with capacity
        // 3, cursor 1 and i 2, (-1 % 3 + 3) % 3 gives slot 2, the oldest of the three.
        int64_t slot = ((cursor - i) % m_Capacity + m_Capacity) % m_Capacity;
        ids.push_back(m_CPH[static_cast<size_t>(slot)].load(std::memory_order_relaxed));
    }
    return ids;
}

std::string CCheckPointHistory::get_HistoryTextA(int32_t n) {
    std::string text;
    for (int32_t id : LastIds(n)) text += "[" + std::to_string(id) + "]\n";
    return text;
}

std::wstring CCheckPointHistory::get_HistoryTextW(int32_t n) {
    std::wstring text;
    for (int32_t id : LastIds(n)) text += L"[" + std::to_wstring(id) + L"]\n";
    return text;
}

ICheckPointHistory* get_CheckPointHistory() {
    static CCheckPointHistory history(10000);
    return &history;
}

namespace {
// Builds the history before main runs.
const bool g_HistoryBuilt = (get_CheckPointHistory(), true);
}  // namespace

}  // namespace stx
