// Thread-safe progress with cooperative cancellation.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace vlm {

class IProgressReporter {
public:
    virtual bool SetState(int32_t state) = 0;
    virtual bool SetRange(int32_t low, int32_t high) = 0;
    virtual bool SetPosition(int32_t value) = 0;
    virtual bool SetText1(const std::wstring& text) = 0;
    virtual bool SetText2(const std::wstring& text) = 0;
    virtual int32_t GetRange() = 0;
    virtual int32_t GetPosition() = 0;
    virtual std::wstring GetText1() = 0;
    virtual std::wstring GetText2() = 0;
    virtual int32_t GetState() = 0;
    virtual bool IsChanged() = 0;
    virtual ~IProgressReporter() = default;
};

class CProgressReporter : public IProgressReporter {
public:
    bool SetState(int32_t state) override;
    bool SetRange(int32_t low, int32_t high) override;
    bool SetPosition(int32_t value) override;
    bool SetText1(const std::wstring& text) override;
    bool SetText2(const std::wstring& text) override;
    int32_t GetRange() override;
    int32_t GetPosition() override;
    std::wstring GetText1() override;
    std::wstring GetText2() override;
    int32_t GetState() override;
    bool IsChanged() override;

private:
    // Throws user_interruption when a cancel was requested; the lock is held.
    bool CancelCheck();
    // The state, a cancel requested for the whole process included; the lock is held.
    int32_t StateNow() const;

    std::mutex m_Lock;
    int32_t m_State = 0;
    int32_t m_Low = 0;
    int32_t m_High = 0;
    int32_t m_Position = 0;
    std::wstring m_Text1;
    std::wstring m_Text2;
    bool m_Changed = false;
};

// Ignores every report; for computations whose progress nobody watches.
class CProgressReporterPassThrough : public IProgressReporter {
public:
    bool SetState(int32_t) override { return false; }
    bool SetRange(int32_t, int32_t) override { return false; }
    bool SetPosition(int32_t) override { return false; }
    bool SetText1(const std::wstring&) override { return false; }
    bool SetText2(const std::wstring&) override { return false; }
    int32_t GetRange() override { return 100; }
    int32_t GetPosition() override { return 100; }
    std::wstring GetText1() override { return std::wstring(); }
    std::wstring GetText2() override { return std::wstring(); }
    int32_t GetState() override { return 4; }
    bool IsChanged() override { return false; }
};

std::shared_ptr<IProgressReporter> MakeProgressReporter(bool pass_through);

// Asks every run of the process to stop as its Cancel stops it: from the
// next progress call on, a reporter not finished yet throws
// user_interruption. Safe in a signal handler (one lock-free store).
void RequestCancel();
// Whether RequestCancel was called.
bool CancelRequested();

}  // namespace vlm
