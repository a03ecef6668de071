// pause_at_call: a library preloaded into a program under test, to widen a
// race window from outside the program. At the first call (after the
// skipped ones) of a named libc function whose path argument holds a given
// text, it stops the program and waits for the test:
//
//     VLM_PAUSE_CALLS   comma-separated names among openat, open, mkdirat,
//                       renameat (renameat2 too), fsync, fstatat, statx,
//                       lstat, stat, unlinkat (each with its 64-bit twin)
//     VLM_PAUSE_MATCH   text the call's path argument must hold (any of the
//                       two names of a rename; fsync matches every call)
//     VLM_PAUSE_WHEN    "before" or "after" the call (default "after")
//     VLM_PAUSE_SKIP    matching calls let through first (default 0)
//     VLM_PAUSE_DIR     folder of the handshake: the library writes its
//                       process id into "pid" there, makes the file
//                       "reached", then waits until "go" stands there
//
// It pauses once; every other call passes straight through.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::atomic<bool> g_Done{false};
std::atomic<int> g_Seen{0};

bool Listed(const char* call) {
    const char* calls = std::getenv("VLM_PAUSE_CALLS");
    if (calls == nullptr) return false;
    const std::string list = std::string(",") + calls + ",";
    return list.find(std::string(",") + call + ",") != std::string::npos;
}

bool Matches(const char* call, bool after, const char* a, const char* b) {
    if (g_Done.load() || !Listed(call)) return false;
    const char* when = std::getenv("VLM_PAUSE_WHEN");
    const bool want_after = when == nullptr || std::strcmp(when, "before") != 0;
    if (want_after != after) return false;
    const char* match = std::getenv("VLM_PAUSE_MATCH");
    if (match != nullptr && *match != '\0') {
        const bool hit = (a != nullptr && std::strstr(a, match) != nullptr) ||
                         (b != nullptr && std::strstr(b, match) != nullptr);
        if (!hit) return false;
    }
    const char* skip = std::getenv("VLM_PAUSE_SKIP");
    if (g_Seen.fetch_add(1) < (skip ? std::atoi(skip) : 0)) return false;
    return !g_Done.exchange(true);
}

// Raw system calls only: the handshake must not run into the calls it watches.
void Handshake() {
    const char* dir = std::getenv("VLM_PAUSE_DIR");
    if (dir == nullptr) return;
    const int saved = errno;
    const std::string reached = std::string(dir) + "/reached";
    const std::string go = std::string(dir) + "/go";
    // The id first: a test that sees "reached" can look at the program itself.
    const std::string pid_file = std::string(dir) + "/pid";
    const int pid_fd = static_cast<int>(::syscall(SYS_openat, AT_FDCWD, pid_file.c_str(),
                                                  O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (pid_fd >= 0) {
        const std::string pid = std::to_string(::getpid());
        const ssize_t put = ::write(pid_fd, pid.data(), pid.size());
        (void)put;
        ::close(pid_fd);
    }
    const int fd = static_cast<int>(::syscall(SYS_openat, AT_FDCWD, reached.c_str(),
                                              O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    if (fd >= 0) ::close(fd);
    struct stat st;
    const struct timespec step = {0, 2000000};
    // The test gives the go-ahead once it has done its part; a test that died
    // leaves the program to finish on its own after a minute by the clock
    // (a count of sleeps lasts far longer on a loaded machine).
    struct timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const time_t deadline = now.tv_sec + 60;
    while (::syscall(SYS_newfstatat, AT_FDCWD, go.c_str(), &st, 0) != 0) {
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec >= deadline) break;
        ::nanosleep(&step, nullptr);
    }
    errno = saved;
}

template <typename F>
F Next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int openat(int dirfd, const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    static auto next = Next<int (*)(int, const char*, int, ...)>("openat");
    if (Matches("openat", false, path, nullptr)) Handshake();
    const int rc = next(dirfd, path, flags, mode);
    if (Matches("openat", true, path, nullptr)) Handshake();
    return rc;
}

int openat64(int dirfd, const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    static auto next = Next<int (*)(int, const char*, int, ...)>("openat64");
    if (Matches("openat", false, path, nullptr)) Handshake();
    const int rc = next(dirfd, path, flags, mode);
    if (Matches("openat", true, path, nullptr)) Handshake();
    return rc;
}

int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    static auto next = Next<int (*)(const char*, int, ...)>("open");
    if (Matches("open", false, path, nullptr)) Handshake();
    const int rc = next(path, flags, mode);
    if (Matches("open", true, path, nullptr)) Handshake();
    return rc;
}

int open64(const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    static auto next = Next<int (*)(const char*, int, ...)>("open64");
    if (Matches("open", false, path, nullptr)) Handshake();
    const int rc = next(path, flags, mode);
    if (Matches("open", true, path, nullptr)) Handshake();
    return rc;
}

// LISTED is the name the call goes by in VLM_PAUSE_CALLS (one for both of
// a call's 32- and 64-bit names).
#define VLM_PAUSE_WRAP(LISTED, RET, NAME, PARAMS, ARGS, A, B)    \
    RET NAME PARAMS {                                           \
        static auto next = Next<RET(*) PARAMS>(#NAME);          \
        if (Matches(LISTED, false, A, B)) Handshake();          \
        const RET rc = next ARGS;                               \
        if (Matches(LISTED, true, A, B)) Handshake();           \
        return rc;                                              \
    }

VLM_PAUSE_WRAP("mkdirat", int, mkdirat, (int dirfd, const char* path, mode_t mode), (dirfd, path, mode), path, nullptr)
VLM_PAUSE_WRAP("renameat", int, renameat, (int a, const char* from, int b, const char* to), (a, from, b, to), from, to)
VLM_PAUSE_WRAP("renameat", int, renameat2, (int a, const char* from, int b, const char* to, unsigned flags),
               (a, from, b, to, flags), from, to)
VLM_PAUSE_WRAP("fsync", int, fsync, (int fd), (fd), "", nullptr)
VLM_PAUSE_WRAP("fstatat", int, fstatat, (int dirfd, const char* path, struct stat* st, int flags), (dirfd, path, st, flags),
               path, nullptr)
VLM_PAUSE_WRAP("fstatat", int, fstatat64, (int dirfd, const char* path, struct stat64* st, int flags),
               (dirfd, path, st, flags), path, nullptr)
VLM_PAUSE_WRAP("statx", int, statx, (int dirfd, const char* path, int flags, unsigned mask, struct statx* st),
               (dirfd, path, flags, mask, st), path, nullptr)
VLM_PAUSE_WRAP("lstat", int, lstat, (const char* path, struct stat* st), (path, st), path, nullptr)
VLM_PAUSE_WRAP("lstat", int, lstat64, (const char* path, struct stat64* st), (path, st), path, nullptr)
VLM_PAUSE_WRAP("stat", int, stat, (const char* path, struct stat* st), (path, st), path, nullptr)
VLM_PAUSE_WRAP("stat", int, stat64, (const char* path, struct stat64* st), (path, st), path, nullptr)
VLM_PAUSE_WRAP("unlinkat", int, unlinkat, (int dirfd, const char* path, int flags), (dirfd, path, flags), path, nullptr)

#undef VLM_PAUSE_WRAP
}
