// Shared helpers of the test programs.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "vlm_core/vlm_services.h"

namespace vlmtest {

// A user dialogue that picks nothing and shows nothing: the session of a
// test that runs models without a window.
class NoUI : public vlm::IUI {
public:
    std::wstring SelectDirectory(const std::wstring&, const std::wstring&, const std::wstring&) override { return {}; }
    std::wstring SelectFile(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&,
                            const std::wstring&, int32_t) override {
        return {};
    }
    void ShowMessage(const std::wstring&, const std::wstring&, int32_t) override {}
};

// A user dialogue that gives |file| wherever a file is asked for, as a user
// picking it in the file dialog would, and keeps the messages it is shown.
class PickingUI : public vlm::IUI {
public:
    std::wstring SelectDirectory(const std::wstring&, const std::wstring&, const std::wstring&) override { return {}; }
    std::wstring SelectFile(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&,
                            const std::wstring&, int32_t) override {
        return file;
    }
    void ShowMessage(const std::wstring& text, const std::wstring&, int32_t) override { messages.push_back(text); }
    std::wstring file;
    std::vector<std::wstring> messages;
};

// Sets VLM_THREADS for one scope and puts the previous value back (or
// removes it when there was none).
class ThreadCount {
public:
    explicit ThreadCount(const char* value);
    explicit ThreadCount(int threads) : ThreadCount(std::to_string(threads).c_str()) {}
    ~ThreadCount();
    ThreadCount(const ThreadCount&) = delete;
    ThreadCount& operator=(const ThreadCount&) = delete;

private:
    bool m_Had = false;
    std::string m_Old;
};

// A log that keeps every message; installed for the lifetime of a
// LogCapture and replaced by the previous log afterwards.
class MemoryLog : public vlm::ILog {
public:
    void AddRange(uint32_t type, TextIterator first, TextIterator last) override {
        for (; first != last; ++first) Add(type, *first);
    }
    void AddList(uint32_t type, const std::vector<std::wstring>& texts) override {
        for (const auto& t : texts) Add(type, t);
    }
    void Add(uint32_t type, const std::wstring& text) override { entries.emplace_back(type, text); }

    std::vector<std::wstring> Texts() const;
    bool Contains(const std::wstring& text) const;
    std::vector<std::pair<uint32_t, std::wstring>> entries;
};

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    MemoryLog& log() { return *m_Log; }
    std::vector<std::wstring> Texts() const { return m_Log->Texts(); }
    bool Contains(const std::wstring& text) const { return m_Log->Contains(text); }
    void Clear() { m_Log->entries.clear(); }

private:
    std::shared_ptr<MemoryLog> m_Log;
    std::shared_ptr<vlm::ILog> m_Previous;
};

// A change tracker that counts notices; installed for its own lifetime.
class CountingTracker : public vlm::IChangeTracker {
public:
    void NotifyChange(bool changed) override { notices.push_back(changed); }
    void Disable() override {}
    void Enable() override {}
    std::vector<bool> notices;
};

class TrackerCapture {
public:
    TrackerCapture();
    ~TrackerCapture();
    CountingTracker& tracker() { return *m_Tracker; }
    size_t count() const { return m_Tracker->notices.size(); }

private:
    std::shared_ptr<CountingTracker> m_Tracker;
    std::shared_ptr<vlm::IChangeTracker> m_Previous;
};

// A fresh temporary folder, removed with its content on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return m_Path; }
    std::filesystem::path operator/(const std::string& name) const { return m_Path / name; }
    std::wstring wpath(const std::string& name) const;

private:
    std::filesystem::path m_Path;
};

// Makes every write past |bytes| into a file fail while it lives, as a full
// disk does (the size signal is ignored, so the write only reports failure).
class FileSizeLimit {
public:
    explicit FileSizeLimit(unsigned long long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    unsigned long long m_Previous = 0;
    void (*m_Handler)(int) = nullptr;
};

std::string ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);
// Makes a socket's entry at |path| (bound, then closed: the entry stays);
// false when the name is too long for a socket or the bind is refused.
bool MakeSocketAt(const std::filesystem::path& path);

// The kernel's form of an access list that gives the owner and the user
// |uid| everything and the group and others read and search: what
// "setfacl -m u:UID:rwx" and "setfacl -d -m u:UID:rwx" set.
std::string AccessListFor(uid_t uid);

// The argument in single quotes for /bin/sh, whatever it holds.
std::string Quote(const std::string& arg);

// What one run of a program printed (standard output and error together)
// and how it ended.
struct ProgramRun {
    int code = -1;         // the exit code; -1 when it did not exit
    double seconds = 0.0;  // wall time
    std::string out;
    bool Has(const std::string& text) const { return out.find(text) != std::string::npos; }
    // How often |text| stands in the output, without overlaps.
    int Count(const std::string& text) const;
    bool HasLine(const std::string& line) const;
};

// Runs |program| with |args| and an empty standard input, started in |cwd|
// when one is given; what it prints passes through a file in |scratch|.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::filesystem::path& scratch, const std::filesystem::path& cwd = {});

}  // namespace vlmtest
