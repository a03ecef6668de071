/*
 * Keeps the process-wide log and change tracker in function-local static slots, which the get_ and
 * set_ functions read and swap; LogAdd and NotifyModelChanged route their calls through whatever
 * those slots hold. The log slot starts empty, so lines are dropped until a front end installs a
 * log. The tracker slot starts with the do-nothing tracker. Each set_ function returns the
 * previous occupant so a caller can put it back.
 */
#include "vlm_services.h"

#include <mutex>

#include "stx/dbg_checkpoints.h"

namespace vlm {

namespace {
// A function-local static exists on first use, whatever order other files' static initialisers run
// in.
std::shared_ptr<ILog>& LogSlot() {
    static std::shared_ptr<ILog> slot;
    return slot;
}
std::shared_ptr<IChangeTracker>& TrackerSlot() {
    static std::shared_ptr<IChangeTracker> slot = std::make_shared<CChangeTracker_NULL>();
    return slot;
}
// Installs the null tracker before main runs.
const bool g_TrackerInstalled = (TrackerSlot(), true);
}  // namespace

std::shared_ptr<ILog> get_Log() { return LogSlot(); }

std::shared_ptr<ILog> set_Log(std::shared_ptr<ILog> log) {
    std::shared_ptr<ILog> previous = LogSlot();
    LogSlot() = std::move(log);
    return previous;
}

std::shared_ptr<IChangeTracker> get_ChangeTracker() { return TrackerSlot(); }

std::shared_ptr<IChangeTracker> set_ChangeTracker(std::shared_ptr<IChangeTracker> tracker) {
    std::shared_ptr<IChangeTracker> previous = TrackerSlot();
    TrackerSlot() = std::move(tracker);
    return previous;
}

std::shared_ptr<IChangeTracker> create_ChangeTracker_NULL() { return std::make_shared<CChangeTracker_NULL>(); }

void LogAdd(uint32_t type, const std::wstring& text) {
    // Engines analyse on several threads; a log need not take lines from
    // more than one at a time. Recursive: a log may itself log.
    static std::recursive_mutex lock;
    // The local copy keeps this log object alive for the whole call even if the slot is replaced
    // meanwhile.
    if (auto log = get_Log()) {
        std::lock_guard<std::recursive_mutex> guard(lock);
        log->Add(type, text);
    }
}

void NotifyModelChanged() {
    // The check covers an empty slot, which set_ChangeTracker(nullptr) would leave.
    if (auto tracker = get_ChangeTracker()) tracker->NotifyChange(true);
}

const wchar_t* const VTB_TABLE_SIGNATURE = L"VTB_TABLE";
const wchar_t* const CLASS_LIST_LITERAL = L"CLASS_LIST_LITERAL";
const wchar_t* const CLASS_LIST_NUMERIC = L"CLASS_LIST_NUMERIC";
const wchar_t* const MODEL_VERSION_401 = L"4.01";
const wchar_t* const MODEL_VERSION_42 = L"4.2";
const wchar_t* const MODEL_VERSION_CURRENT = MODEL_VERSION_42;

}  // namespace vlm

int64_t dbg_Checkpoint(int32_t id) { return stx::get_CheckPointHistory()->Record(id); }
