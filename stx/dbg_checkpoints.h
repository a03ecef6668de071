// Checkpoint history: a ring of the last numbered checkpoints that code has
// passed, printed by error reports.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace stx {

class ICheckPointHistory {
public:
    virtual void Add(int32_t id) = 0;
    virtual std::string get_HistoryTextA(int32_t n) = 0;
    virtual std::wstring get_HistoryTextW(int32_t n) = 0;
    virtual bool has_Checkpoints() = 0;
    // Records an id and returns the slot it was written to.
    virtual int64_t Record(int32_t id) = 0;

protected:
    ~ICheckPointHistory() = default;
};

class CCheckPointHistory final : public ICheckPointHistory {
public:
    explicit CCheckPointHistory(int32_t capacity = 10000);
    void Add(int32_t id) override { Record(id); }
    std::string get_HistoryTextA(int32_t n) override;
    std::wstring get_HistoryTextW(int32_t n) override;
    bool has_Checkpoints() override { return get_Count() > 0; }
    int64_t Record(int32_t id) override;

    int32_t get_Cursor() const {
        const int64_t count = get_Count();
        return count == 0 ? -1 : static_cast<int32_t>((count - 1) % m_Capacity);
    }
    int64_t get_Count() const { return m_Count.load(std::memory_order_relaxed); }

private:
    std::vector<int32_t> LastIds(int32_t n) const;

    // Engines record from several threads at once: a slot is claimed by one
    // atomic increment, so writers never share a slot and never tear an id.
    int32_t m_Capacity;
    std::vector<std::atomic<int32_t>> m_CPH;
    std::atomic<int64_t> m_Count{0};
};

// The process-wide history; lives until exit.
ICheckPointHistory* get_CheckPointHistory();

}  // namespace stx
