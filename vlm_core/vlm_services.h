// Process-wide services: the log, the change tracker and the user dialogue.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "vlm_defs.h"

namespace vlm {

// The process-wide log. Each front end installs its own.
class ILog {
public:
    using TextIterator = std::vector<std::wstring>::const_iterator;
    virtual void AddRange(uint32_t type, TextIterator first, TextIterator last) = 0;
    virtual void AddList(uint32_t type, const std::vector<std::wstring>& texts) = 0;
    virtual void Add(uint32_t type, const std::wstring& text) = 0;
    virtual ~ILog() = default;
};

// Receives the notice that the model was edited.
class IChangeTracker {
public:
    virtual void NotifyChange(bool changed) = 0;
    virtual void Disable() = 0;
    virtual void Enable() = 0;
    virtual ~IChangeTracker() = default;
};

// The core's user dialogue.
class IUI {
public:
    virtual std::wstring SelectDirectory(const std::wstring& message, const std::wstring& default_folder,
                                         const std::wstring& cancel_text) = 0;
    virtual std::wstring SelectFile(const std::wstring& message, const std::wstring& default_folder,
                                    const std::wstring& default_file, const std::wstring& wildcard,
                                    const std::wstring& cancel_text, int32_t style) = 0;
    virtual void ShowMessage(const std::wstring& text, const std::wstring& caption, int32_t style) = 0;
    virtual ~IUI() = default;
};

std::shared_ptr<ILog> get_Log();
// Installs a log; returns the one installed before (possibly empty).
std::shared_ptr<ILog> set_Log(std::shared_ptr<ILog> log);

std::shared_ptr<IChangeTracker> get_ChangeTracker();
std::shared_ptr<IChangeTracker> set_ChangeTracker(std::shared_ptr<IChangeTracker> tracker);
std::shared_ptr<IChangeTracker> create_ChangeTracker_NULL();

// Adds one message to the process-wide log, when one is installed. Lines from
// several threads are added one at a time; on a thread with an open capture
// (below) they go into the capture instead.
void LogAdd(uint32_t type, const std::wstring& text);

// Log lines (type, text) held back by a capture.
using LogLines = std::vector<std::pair<uint32_t, std::wstring>>;

// While it lives, LogAdd on the thread that made it appends to `lines`
// instead of the log: work done on worker threads keeps its lines apart, and
// the caller adds them to the log in the order of the work, not of the
// threads. Captures nest; the innermost wins.
class CLogCapture {
public:
    explicit CLogCapture(LogLines& lines);
    ~CLogCapture();
    CLogCapture(const CLogCapture&) = delete;
    CLogCapture& operator=(const CLogCapture&) = delete;

private:
    LogLines* m_Previous;
};

// Adds held-back lines to the log in their order.
void LogAddLines(const LogLines& lines);
// Sends a real change notice (true) to the process-wide change tracker.
void NotifyModelChanged();

}  // namespace vlm

// The change tracker installed at start-up: does nothing.
class CChangeTracker_NULL : public vlm::IChangeTracker {
public:
    void NotifyChange(bool) override {}
    void Disable() override {}
    void Enable() override {}
};

// Records a checkpoint in the process-wide history; returns the slot written.
int64_t dbg_Checkpoint(int32_t id);
