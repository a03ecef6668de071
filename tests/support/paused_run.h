// A program run with the pausing library (pause_at_call.cpp) preloaded, on a
// thread of its own: the test waits until it stands at the stop, acts as
// another user would there, and lets it go on.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

namespace vlmtest {

// Where the run stops: |when| ("before" or "after") the |skip|+1-th call of
// one of |calls| (comma-separated) whose name argument holds |match|.
struct PauseStop {
    const char* calls;
    const char* match;
    const char* when = "after";
    int skip = 0;
};

class PausedRun {
public:
    PausedRun(const std::string& library, const std::string& program, const std::vector<std::string>& args,
              const std::filesystem::path& scratch, const PauseStop& stop)
        : m_Handshake(scratch / "handshake") {
        std::filesystem::create_directories(m_Handshake);
        std::vector<std::string> all = {
            "LD_PRELOAD=" + library,
            std::string("VLM_PAUSE_CALLS=") + stop.calls,
            std::string("VLM_PAUSE_MATCH=") + stop.match,
            std::string("VLM_PAUSE_WHEN=") + stop.when,
            "VLM_PAUSE_SKIP=" + std::to_string(stop.skip),
            "VLM_PAUSE_DIR=" + m_Handshake.string(),
            program,
        };
        all.insert(all.end(), args.begin(), args.end());
        m_Thread = std::thread([this, all, scratch] {
            m_Run = RunProgram("/usr/bin/env", all, scratch);
            m_Ended = true;
        });
    }
    PausedRun(const PausedRun&) = delete;
    PausedRun& operator=(const PausedRun&) = delete;
    ~PausedRun() { Finish(); }

    // True once the program stands at the stop; false when it ended first.
    bool Reached() {
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < bound) {
            if (std::filesystem::exists(m_Handshake / "reached")) return true;
            if (m_Ended) return std::filesystem::exists(m_Handshake / "reached");
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // Lets the program go on without waiting for its end.
    void Release() { WriteFileBytes(m_Handshake / "go", ""); }
    // True once the program has ended.
    bool Ended() const { return m_Ended; }
    // The program's process id, once it stood at the stop (0 before).
    int Pid() const {
        const std::string text = ReadFileBytes(m_Handshake / "pid");
        return text.empty() ? 0 : std::stoi(text);
    }
    // Lets the program go on and waits for its end.
    const ProgramRun& Finish() {
        if (m_Thread.joinable()) {
            WriteFileBytes(m_Handshake / "go", "");
            m_Thread.join();
        }
        return m_Run;
    }

private:
    std::filesystem::path m_Handshake;
    std::thread m_Thread;
    std::atomic<bool> m_Ended{false};
    ProgramRun m_Run;
};

}  // namespace vlmtest
