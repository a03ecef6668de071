// The low-level descriptor chores (see fdchores.h).
#include "fdchores.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace vlm
