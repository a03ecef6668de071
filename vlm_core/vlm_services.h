// Process-wide services: the log, the change tracker and the user dialogue.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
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

// Adds one message to the process-wide log, when one is installed.
void LogAdd(uint32_t type, const std::wstring& text);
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
