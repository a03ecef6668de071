// refuse_statx: a library preloaded into a program under test, standing for
// a system where statx is refused: every call answers -1 with the errno
// named in VLM_REFUSE_STATX ("ENOSYS", "EINVAL" or "EPERM"), as a kernel
// without it, the C library's emulation on such a kernel, or a container's
// system-call filter answer. Without the variable statx is passed through.
// VLM_REFUSE_STATX_MARK names a file made at the first refusal, so that a
// test knows the program did meet it.
//
// With VLM_REFUSE_STATX_MATCH it stands instead for a disk that refuses to
// show one file: only the names holding that text (a descriptor's by the
// name /proc gives it) are refused, by statx and the plain calls alike, and
// VLM_REFUSE_STATX_AFTER names a file made when statx answers once more
// after such a refusal.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::atomic<bool> g_Refused{false};

int RefusedWith() {
    const char* name = std::getenv("VLM_REFUSE_STATX");
    if (name == nullptr) return 0;
    if (std::strcmp(name, "ENOSYS") == 0) return ENOSYS;
    if (std::strcmp(name, "EINVAL") == 0) return EINVAL;
    if (std::strcmp(name, "EPERM") == 0) return EPERM;
    return 0;
}

void Touch(const char* variable) {
    const char* path = std::getenv(variable);
    if (path == nullptr) return;
    const int fd = static_cast<int>(::syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    if (fd >= 0) ::close(fd);
}

// Whether the name |path| of |dirfd| (the descriptor itself when empty) is
// one refused: every name without VLM_REFUSE_STATX_MATCH, else those
// holding its text.
bool Matches(int dirfd, const char* path) {
    const char* match = std::getenv("VLM_REFUSE_STATX_MATCH");
    if (match == nullptr) return true;
    std::string name = path == nullptr ? "" : path;
    if (name.empty()) {
        const std::string link = "/proc/self/fd/" + std::to_string(dirfd);
        char target[4096];
        const long size = ::syscall(SYS_readlinkat, AT_FDCWD, link.c_str(), target, sizeof target - 1);
        if (size > 0) name.assign(target, static_cast<size_t>(size));
    }
    return name.find(match) != std::string::npos;
}

// Whether a plain call on the name is refused as the disk refuses it.
bool PlainRefused(int dirfd, const char* path) {
    return RefusedWith() != 0 && std::getenv("VLM_REFUSE_STATX_MATCH") != nullptr && Matches(dirfd, path);
}

template <typename F>
F Real(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int statx(int dirfd, const char* path, int flags, unsigned int mask, struct statx* buf) {
    if (const int why = RefusedWith()) {
        if (Matches(dirfd, path)) {
            Touch("VLM_REFUSE_STATX_MARK");
            g_Refused = true;
            errno = why;
            return -1;
        }
        if (g_Refused) Touch("VLM_REFUSE_STATX_AFTER");
    }
    using Statx = int (*)(int, const char*, int, unsigned int, struct statx*);
    static const Statx real = Real<Statx>("statx");
    if (real == nullptr) {
        errno = ENOSYS;
        return -1;
    }
    return real(dirfd, path, flags, mask, buf);
}

extern "C" int fstat(int fd, struct stat* buf) {
    if (PlainRefused(fd, "")) {
        errno = RefusedWith();
        return -1;
    }
    static const auto real = Real<int (*)(int, struct stat*)>("fstat");
    return real(fd, buf);
}

extern "C" int fstat64(int fd, struct stat64* buf) {
    if (PlainRefused(fd, "")) {
        errno = RefusedWith();
        return -1;
    }
    static const auto real = Real<int (*)(int, struct stat64*)>("fstat64");
    return real(fd, buf);
}

extern "C" int fstatat(int dirfd, const char* path, struct stat* buf, int flags) {
    if (PlainRefused(dirfd, path)) {
        errno = RefusedWith();
        return -1;
    }
    static const auto real = Real<int (*)(int, const char*, struct stat*, int)>("fstatat");
    return real(dirfd, path, buf, flags);
}

extern "C" int fstatat64(int dirfd, const char* path, struct stat64* buf, int flags) {
    if (PlainRefused(dirfd, path)) {
        errno = RefusedWith();
        return -1;
    }
    static const auto real = Real<int (*)(int, const char*, struct stat64*, int)>("fstatat64");
    return real(dirfd, path, buf, flags);
}
