// Outputs held beside the inputs until their run ends well (see publish_hold.h).
#include "publish_hold.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <new>
#include <utility>

#include "privatefolder.h"

namespace vlm {

namespace {

std::atomic<CPublishHold*> g_Active{nullptr};

}  // namespace

CPublishHold::CPublishHold() {
    try {
        m_Held.reserve(kReserved);
    } catch (const std::bad_alloc&) {
        // Grown when first held.
    }
    CPublishHold* none = nullptr;
    g_Active.compare_exchange_strong(none, this);
    // What runs killed since the last one left beside the inputs goes when
    // this run first writes there.
    NewSweepRound();
}

CPublishHold::~CPublishHold() {
    CPublishHold* self = this;
    g_Active.compare_exchange_strong(self, nullptr);
    DropFrom(0);
}

CPublishHold* CPublishHold::Active() { return g_Active.load(); }

size_t CPublishHold::Hold(std::function<bool()> place) {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Held.push_back(std::move(place));
    return m_Held.size() - 1;
}

size_t CPublishHold::BeginLayer() {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_LayerFrom = m_Held.size();
    return m_LayerFrom;
}

void CPublishHold::AcceptLayer() {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_LayerFrom = kNoLayer;
}

size_t CPublishHold::Count() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Held.size();
}

void CPublishHold::DropFrom(size_t mark) {
    // The private folders go outside the lock: removing their files takes a while.
    std::vector<std::function<bool()>> dropped;
    std::lock_guard<std::mutex> guard(m_Lock);
    if (mark >= m_Held.size()) return;
    const auto from = m_Held.begin() + static_cast<std::ptrdiff_t>(mark);
    try {
        if (m_Held.capacity() <= kReserved) {
            // The buffer made with the hold stays: it lies low in the heap.
            dropped.reserve(m_Held.size() - mark);
            dropped.assign(std::make_move_iterator(from), std::make_move_iterator(m_Held.end()));
        } else {
            // One grown amid a layer lies high in the heap, and kept it
            // would keep the heap from shrinking under it: a layer run again
            // would lack a fresh run's room. What stays moves to a buffer
            // made now, where the C library finds room.
            std::vector<std::function<bool()>> kept;
            kept.reserve(std::max(mark, kReserved));
            kept.assign(std::make_move_iterator(m_Held.begin()), std::make_move_iterator(from));
            dropped.swap(m_Held);
            m_Held.swap(kept);
        }
    } catch (const std::bad_alloc&) {
        // No room to move them out: they go under the lock.
    }
    m_Held.resize(mark);
    if (m_LayerFrom != kNoLayer && m_LayerFrom > mark) m_LayerFrom = mark;
}

void CPublishHold::Drop(size_t number) {
    std::function<bool()> dropped;
    std::lock_guard<std::mutex> guard(m_Lock);
    if (number < m_Held.size()) std::swap(dropped, m_Held[number]);
}

bool CPublishHold::PlaceAll() {
    std::vector<std::function<bool()>> held;
    size_t over = 0;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        held.swap(m_Held);
        over = std::min(m_LayerFrom, held.size());
        m_LayerFrom = kNoLayer;
    }
    // The layer a stop left unfinished gave no results: what it wrote goes
    // (its private folders with it) before anything takes a name.
    held.resize(over);
    bool all = true;
    for (auto& place : held) {
        if (place && !place()) all = false;
        place = nullptr;  // its private folder goes as soon as it is placed
    }
    return all;
}

bool PlaceOrHold(std::function<bool()> place, size_t* held) {
    if (CPublishHold* hold = CPublishHold::Active()) {
        const size_t number = hold->Hold(std::move(place));
        if (held) *held = number;
        return true;
    }
    return place();
}

}  // namespace vlm
