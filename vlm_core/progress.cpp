#include "progress.h"

#include <atomic>

#include "vlm_defs.h"
#include "vlm_exception.h"

namespace vlm {

namespace {

// Set from a signal handler: a store no lock may stand in the way of.
std::atomic<bool> g_CancelRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a cancel request must be safe in a signal handler");

}  // namespace

void RequestCancel() { g_CancelRequested.store(true); }

bool CancelRequested() { return g_CancelRequested.load(); }

int32_t CProgressReporter::StateNow() const {
    // A request of the process's stops what is not finished yet; a finished
    // run's saving goes on as after a Cancel pressed at its end.
    if (m_State != psFinished && g_CancelRequested.load()) return psCancelRequested;
    return m_State;
}

bool CProgressReporter::SetState(int32_t state) {
    std::lock_guard<std::mutex> guard(m_Lock);
    // A Cancel that arrives once the run has ended stops nothing; taken, it
    // would leave the run looking stopped for whoever waits for its end.
    if (state == psCancelRequested && m_State == psFinished) return false;
    if (!(m_State == psCancelRequested && state != psFinished)) m_State = state;
    return StateNow() == psCancelRequested;
}

bool CProgressReporter::CancelCheck() {
    if (StateNow() == psCancelRequested) throw user_interruption(std::wstring());
    return false;
}

bool CProgressReporter::SetRange(int32_t low, int32_t high) {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Low = low;
    m_High = high;
    return CancelCheck();
}

bool CProgressReporter::SetPosition(int32_t value) {
    std::lock_guard<std::mutex> guard(m_Lock);
    // 64-bit intermediate: value * 100 overflows 32 bits past ~21 million steps.
    const int64_t span = static_cast<int64_t>(m_High) - m_Low;
    if (span != 0) {
        int64_t pct = static_cast<int64_t>(value) * 100 / span;
        if (pct > INT32_MAX) pct = INT32_MAX;
        if (pct < INT32_MIN) pct = INT32_MIN;
        m_Position = static_cast<int32_t>(pct);
    } else {
        m_Position = 0;
    }
    return CancelCheck();
}

bool CProgressReporter::SetText1(const std::wstring& text) {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Text1 = text;
    m_Changed = true;
    return CancelCheck();
}

bool CProgressReporter::SetText2(const std::wstring& text) {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Text2 = text;
    m_Changed = true;
    return CancelCheck();
}

int32_t CProgressReporter::GetRange() {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_High - m_Low;
}

int32_t CProgressReporter::GetPosition() {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Position - m_Low;
}

std::wstring CProgressReporter::GetText1() {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Changed = false;
    return m_Text1;
}

std::wstring CProgressReporter::GetText2() {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Changed = false;
    return m_Text2;
}

int32_t CProgressReporter::GetState() {
    std::lock_guard<std::mutex> guard(m_Lock);
    return StateNow();
}

bool CProgressReporter::IsChanged() {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Changed;
}

std::shared_ptr<IProgressReporter> MakeProgressReporter(bool pass_through) {
    if (pass_through) return std::make_shared<CProgressReporterPassThrough>();
    return std::make_shared<CProgressReporter>();
}

}  // namespace vlm
