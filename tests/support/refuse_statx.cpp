// refuse_statx: a library preloaded into a program under test, standing for
// a system where statx is refused: every call answers -1 with the errno
// named in VLM_REFUSE_STATX ("ENOSYS", "EINVAL" or "EPERM"), as a kernel
// without it, the C library's emulation on such a kernel, or a container's
// system-call filter answer. Without the variable statx is passed through.
// VLM_REFUSE_STATX_MARK names a file made at the first refusal, so that a
// test knows the program did meet it.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

int RefusedWith() {
    const char* name = std::getenv("VLM_REFUSE_STATX");
    if (name == nullptr) return 0;
    if (std::strcmp(name, "ENOSYS") == 0) return ENOSYS;
    if (std::strcmp(name, "EINVAL") == 0) return EINVAL;
    if (std::strcmp(name, "EPERM") == 0) return EPERM;
    return 0;
}

}  // namespace

extern "C" int statx(int dirfd, const char* path, int flags, unsigned int mask, struct statx* buf) {
    if (const int why = RefusedWith()) {
        const char* mark = std::getenv("VLM_REFUSE_STATX_MARK");
        if (mark != nullptr) {
            const int fd = static_cast<int>(::syscall(SYS_openat, AT_FDCWD, mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
            if (fd >= 0) ::close(fd);
        }
        errno = why;
        return -1;
    }
    using Real = int (*)(int, const char*, int, unsigned int, struct statx*);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "statx"));
    if (real == nullptr) {
        errno = ENOSYS;
        return -1;
    }
    return real(dirfd, path, flags, mask, buf);
}
