#include "support/test_support.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include <sys/resource.h>
#include <unistd.h>

#include "vlm_core/textconv.h"

namespace vlmtest {

ThreadCount::ThreadCount(const char* value) {
    if (const char* old = std::getenv("VLM_THREADS")) {
        m_Had = true;
        m_Old = old;
    }
    ::setenv("VLM_THREADS", value, 1);
}

ThreadCount::~ThreadCount() {
    if (m_Had)
        ::setenv("VLM_THREADS", m_Old.c_str(), 1);
    else
        ::unsetenv("VLM_THREADS");
}

std::vector<std::wstring> MemoryLog::Texts() const {
    std::vector<std::wstring> texts;
    for (const auto& e : entries) texts.push_back(e.second);
    return texts;
}

bool MemoryLog::Contains(const std::wstring& text) const {
    for (const auto& e : entries)
        if (e.second == text) return true;
    return false;
}

LogCapture::LogCapture() : m_Log(std::make_shared<MemoryLog>()) { m_Previous = vlm::set_Log(m_Log); }
LogCapture::~LogCapture() { vlm::set_Log(m_Previous); }

TrackerCapture::TrackerCapture() : m_Tracker(std::make_shared<CountingTracker>()) {
    m_Previous = vlm::set_ChangeTracker(m_Tracker);
}
TrackerCapture::~TrackerCapture() { vlm::set_ChangeTracker(m_Previous); }

FileSizeLimit::FileSizeLimit(unsigned long long bytes) {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    m_Previous = limit.rlim_cur;
    m_Handler = std::signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(m_Previous);
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, m_Handler);
}

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    std::random_device rd;
    for (;;) {
        std::ostringstream name;
        name << "vlmtest_" << ::getpid() << "_" << counter++ << "_" << rd();
        m_Path = std::filesystem::temp_directory_path() / name.str();
        if (std::filesystem::create_directory(m_Path)) break;
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(m_Path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_Path, ec);
}

std::wstring TempDir::wpath(const std::string& name) const { return vlm::FromPath(m_Path / name); }

std::string ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string Quote(const std::string& arg) {
    std::string q = "'";
    for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

}  // namespace vlmtest
