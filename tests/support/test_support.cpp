/*
 * Test helpers, most of them scoped guards that change process-wide state in the constructor and
 * put back what they found in the destructor: the VLM_THREADS variable, the installed log and
 * change tracker, and the file size limit with its signal handler. Nested guards of one kind
 * restore correctly only when destroyed in reverse order, as automatic objects are. The rest makes
 * uniquely named temporary folders, reads and writes raw file bytes, builds a binary access list,
 * leaves a socket entry on disk, and runs a program through the shell with its output captured in
 * a file.
 */
#include "support/test_support.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "vlm_core/textconv.h"

namespace vlmtest {

ThreadCount::ThreadCount(const char* value) {
    // getenv points into the environment, which setenv may change, so the old value is copied into
    // m_Old first.
    if (const char* old = std::getenv("VLM_THREADS")) {
        m_Had = true;
        m_Old = old;
    }
    ::setenv("VLM_THREADS", value, 1);
}

ThreadCount::~ThreadCount() {
    // m_Had tells an unset variable from one set to an empty value, so an empty previous value is
    // restored rather than removed.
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
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process; the old handler is kept for the destructor.
    m_Handler = std::signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
    rlimit limit{};
    // Only the soft limit is put back; the hard limit stays as currently read, and the limit is
    // lifted before the handler returns.
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(m_Previous);
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, m_Handler);
}

TempDir::TempDir() {
    // The process id separates processes, the atomic counter separates calls within one process,
    // and the random number is added on top; a name that already exists makes create_directory
    // return false and the loop tries another.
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
    // Owner permissions are added to the top folder so remove_all can enter it; the error_code
    // overloads keep the destructor from throwing.
    std::filesystem::permissions(m_Path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_Path, ec);
}

std::wstring TempDir::wpath(const std::string& name) const { return vlm::FromPath(m_Path / name); }

std::string ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    // A file that cannot be opened gives an empty string.
    ss << in.rdbuf();
    return ss.str();
}

std::string AccessListFor(uid_t uid) {
    struct Entry {
        uint16_t tag, perm;
        uint32_t id;
    };
    const uint32_t version = 2, none = UINT32_MAX;
    const Entry entries[] = {{0x01, 7, none}, {0x02, 7, uid}, {0x04, 5, none}, {0x10, 7, none}, {0x20, 5, none}};
    // A 4-byte version followed by five 8-byte entries in native byte order: 4 + 5 × 8 = 44 bytes.
    std::string list(reinterpret_cast<const char*>(&version), sizeof version);
    list.append(reinterpret_cast<const char*>(entries), sizeof entries);
    return list;
}

bool MakeSocketAt(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The >= leaves room for the terminating zero that strcpy writes.
    if (path.native().size() >= sizeof address.sun_path) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    std::strcpy(address.sun_path, path.c_str());
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string Quote(const std::string& arg) {
    std::string q = "'";
    // Each quote becomes '\'' (close, escaped quote, reopen), so it's becomes 'it'\''s'.
    for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

int ProgramRun::Count(const std::string& text) const {
    // An empty pattern would be found at the same place forever.
    if (text.empty()) return 0;
    int n = 0;
    // Searching resumes past each match, so "aa" counts 2 in "aaaa", not 3.
    for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + text.size())) ++n;
    return n;
}

bool ProgramRun::HasLine(const std::string& line) const {
    std::istringstream text(out);
    // getline drops only '\n', so a line ending in "\r\n" never equals a plain line.
    for (std::string l; std::getline(text, l);)
        if (l == line) return true;
    return false;
}

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::filesystem::path& scratch, const std::filesystem::path& cwd) {
    const std::filesystem::path out = scratch / "stdout.txt";
    // With && the program does not start when the cd fails.
    std::string cmd = cwd.empty() ? std::string() : "cd " + Quote(cwd.u8string()) + " && ";
    cmd += Quote(program);
    for (const std::string& arg : args) cmd += " " + Quote(arg);
    cmd += " >" + Quote(out.u8string()) + " 2>&1 </dev/null";
    ProgramRun run;
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(cmd.c_str());
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A run ended by a signal gives -1; seconds include the shell's own start.
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadFileBytes(out);
    std::error_code ec;
    std::filesystem::remove(out, ec);
    return run;
}

}  // namespace vlmtest
