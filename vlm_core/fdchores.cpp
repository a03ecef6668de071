// The low-level descriptor chores (see fdchores.h).
#include "fdchores.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

namespace vlm {

void CFd::Reset(int fd) {
    if (m_Fd >= 0 && m_Fd != fd) {
        const int why = errno;
        ::close(m_Fd);
        errno = why;
    }
    m_Fd = fd;
}

int WriteAll(int fd, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t put = ::write(fd, bytes + done, size - done);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return errno;
        if (put == 0) return EIO;
        done += static_cast<size_t>(put);
    }
    return 0;
}

int WriteAllAt(int fd, const void* data, size_t size, off_t offset) {
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t put = ::pwrite(fd, bytes + done, size - done, offset + static_cast<off_t>(done));
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return errno;
        if (put == 0) return EIO;
        done += static_cast<size_t>(put);
    }
    return 0;
}

namespace {

// Set once statx has been refused as absent (the plain call answering where
// it did not): every later call goes straight to the plain one, which
// answers alike for the rest of the process.
std::atomic<bool> g_StatxAbsent{false};

// The answers that say statx is not there, as against a fault of the file:
// ENOSYS from a kernel without it, EINVAL from the C library's emulation on
// such a kernel (it takes no AT_STATX_FORCE_SYNC), EPERM from a container's
// system-call filter. The flags and mask below are valid on every kernel that
// has statx, so its own EINVAL never stands for them.
bool StatxIsAbsent(int why) { return why == ENOSYS || why == EINVAL || why == EPERM; }

int PlainStat(int fd, const char* leaf, int flags, struct stat& st) {
    return *leaf == '\0' ? ::fstat(fd, &st) : ::fstatat(fd, leaf, &st, flags);
}

// statx with AT_STATX_FORCE_SYNC asks a FUSE or network disk for the
// attributes instead of taking the kernel's cached copy (a local disk answers
// as fstat does); where statx is absent or refused, the plain call answers.
int StatxFresh(int fd, const char* leaf, int flags, struct stat& st) {
    if (g_StatxAbsent.load(std::memory_order_relaxed)) return PlainStat(fd, leaf, flags, st);
    struct statx sx {};
    if (::statx(fd, leaf, flags | AT_STATX_FORCE_SYNC, STATX_BASIC_STATS, &sx) != 0) {
        if (!StatxIsAbsent(errno)) return -1;
        // A disk may refuse one file so too (a FUSE disk answers what its
        // program gives): then the plain call fails as well, and says nothing
        // of statx, which every other file is still read fresh by.
        if (PlainStat(fd, leaf, flags, st) != 0) return -1;
        g_StatxAbsent.store(true, std::memory_order_relaxed);
        return 0;
    }
    st = {};
    st.st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    st.st_ino = static_cast<ino_t>(sx.stx_ino);
    st.st_mode = sx.stx_mode;
    st.st_nlink = sx.stx_nlink;
    st.st_uid = sx.stx_uid;
    st.st_gid = sx.stx_gid;
    st.st_rdev = makedev(sx.stx_rdev_major, sx.stx_rdev_minor);
    st.st_size = static_cast<off_t>(sx.stx_size);
    st.st_blksize = static_cast<blksize_t>(sx.stx_blksize);
    st.st_blocks = static_cast<blkcnt_t>(sx.stx_blocks);
    st.st_atim = {sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec};
    st.st_mtim = {sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec};
    st.st_ctim = {sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec};
    return 0;
}

}  // namespace

int FreshStat(int fd, struct stat& st) { return StatxFresh(fd, "", AT_EMPTY_PATH, st); }

int FreshStatAt(int folder, const std::string& leaf, struct stat& st) {
    // An empty name would be the folder itself; fstatat refuses it too.
    if (leaf.empty()) {
        errno = ENOENT;
        return -1;
    }
    return StatxFresh(folder, leaf.c_str(), AT_SYMLINK_NOFOLLOW, st);
}

int OpenRegularLeaf(int folder, const std::string& leaf, struct stat& st, int access) {
    st = {};
    CFd fd(::openat(folder, leaf.c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.Valid() || FreshStat(fd.Get(), st) != 0) return -1;
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    return fd.Release();
}

int ReadAt(int fd, off_t offset, size_t length, std::string& bytes) {
    bytes.resize(length);
    size_t done = 0;
    while (done < length) {
        const ssize_t got = ::pread(fd, &bytes[done], length - done, offset + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            const int err = errno;
            bytes.clear();
            return err;
        }
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    bytes.resize(done);
    return 0;
}

bool ListFolder(int fd, std::vector<std::string>& names) {
    names.clear();
    // An opening of its own: a duplicate would share (and move) the position.
    const int own = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (own < 0) return false;
    DIR* dir = ::fdopendir(own);
    if (dir == nullptr) {
        const int why = errno;
        ::close(own);
        errno = why;
        return false;
    }
    errno = 0;
    while (const struct dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
        errno = 0;
    }
    const int why = errno;
    ::closedir(dir);
    errno = why;
    return why == 0;
}

std::string BackupLeaf(const std::string& leaf, int n) { return leaf + "_bk" + std::to_string(n); }

int RenameNoReplaceAt(int from_fd, const std::string& from, int to_fd, const std::string& to) {
    if (::renameat2(from_fd, from.c_str(), to_fd, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the flag: a hard link fails just as well when
    // the target exists (folders cannot be linked: they are looked at first).
    if (::linkat(from_fd, from.c_str(), to_fd, to.c_str(), 0) == 0) {
        ::unlinkat(from_fd, from.c_str(), 0);
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return errno;
    struct stat st;
    if (::fstatat(to_fd, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    if (errno != ENOENT) return errno;
    return ::renameat(from_fd, from.c_str(), to_fd, to.c_str()) == 0 ? 0 : errno;
}

namespace {

// Room on a disk below which a failure is taken for a full disk.
const off_t kNearlyFull = off_t(64) << 20;
const size_t kProbeStep = size_t(1) << 20;

}  // namespace

int WriteFailure(int fd) {
    // Bytes written past the file's end tell it (the file is discarded
    // anyway). A byte tells a limit or a broken disk; a full disk may still
    // take one into the file's last block, so where little room is left,
    // more than that room is written.
    struct stat st;
    if (::fstat(fd, &st) != 0) return errno;
    struct statvfs disk;
    const off_t room = ::fstatvfs(fd, &disk) == 0 ? off_t(disk.f_bavail) * off_t(disk.f_frsize) : kNearlyFull;
    const off_t probe = room < kNearlyFull ? room + off_t(kProbeStep) : 1;
    const std::vector<char> zeros(std::min(kProbeStep, size_t(probe)), 0);
    for (off_t done = 0; done < probe; done += off_t(zeros.size()))
        if (const int err = WriteAllAt(fd, zeros.data(), zeros.size(), st.st_size + done)) return err;
    return 0;
}

namespace {

struct flock Range(short type, off_t start, off_t length) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    return lock;
}

}  // namespace

bool LockRange(int fd, short type, off_t start, off_t length) {
    struct flock lock = Range(type, start, length);
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

int RangeLockHeld(int fd, short type, off_t start, off_t length) {
    struct flock lock = Range(type, start, length);
    if (::fcntl(fd, F_OFD_GETLK, &lock) != 0) return -1;
    return lock.l_type != F_UNLCK ? 1 : 0;
}

}  // namespace vlm
