// The model file's bytes reached through a folder's descriptor (see
// db_sqlite3_file.h).
#include "db_sqlite3_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <new>
#include <system_error>
#include <vector>

#include "inputfile.h"
#include "textconv.h"

namespace vlm {

const char* const kModelSideEndings[3] = {"-journal", "-wal", "-shm"};

const wchar_t* SideFileUse(const std::string& ending) {
    if (ending == "-journal") return L"play back into the model as an unfinished change";
    if (ending == "-wal") return L"read as changes to the model";
    return L"use as the index of changes to the model";
}

std::wstring EntryKind(const struct stat& st) {
    if (S_ISLNK(st.st_mode)) return L"a link";
    if (S_ISDIR(st.st_mode)) return L"a folder";
    if (S_ISREG(st.st_mode)) return L"a file";
    return L"a special file";
}

bool FindSideFileAt(int folder_fd, const std::string& leaf, std::string& ending, struct stat& st) {
    for (const char* side : kModelSideEndings) {
        const std::string name = leaf + side;
        if (::fstatat(folder_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            ending = side;
            return true;
        }
    }
    return false;
}

namespace {

std::wstring SystemReason(int error) { return FromUtf8(std::generic_category().message(error)); }

std::wstring TypeProblem(mode_t mode) {
    if (S_ISDIR(mode)) return L"it is a folder, not a file";
    if (S_ISFIFO(mode)) return L"it is a named pipe, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return L"it is a device, not a regular file";
    if (S_ISSOCK(mode)) return L"it is a socket, not a regular file";
    return L"it is not a regular file";
}

// SQLite's locks are byte ranges far into the file (a gigabyte in): a
// reader holds the shared range, which a writer must hold alone to change
// the file, and takes the pending byte first, as a writer waiting for the
// readers to leave holds it.
constexpr off_t kPendingByte = 0x40000000;
constexpr off_t kSharedFirst = kPendingByte + 2;
constexpr off_t kSharedSize = 510;

bool LockRange(int fd, short type, off_t start, off_t length) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Takes SQLite's shared lock through |fd|; false while a writer holds the file.
bool TakeSharedLock(int fd) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (LockRange(fd, F_RDLCK, kPendingByte, 1)) {
            const bool shared = LockRange(fd, F_RDLCK, kSharedFirst, kSharedSize);
            LockRange(fd, F_UNLCK, kPendingByte, 1);
            if (shared) return true;
        } else if (errno != EAGAIN && errno != EACCES) {
            // A file system without such locks: nothing to wait for.
            return true;
        }
        const struct timespec step = {0, 10000000};
        ::nanosleep(&step, nullptr);
    }
    return false;
}

struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

ModelBytes ReadModelBytes(int folder_fd, const std::string& leaf, const struct stat* expected, std::string& bytes,
                          std::wstring& reason) {
    bytes.clear();
    reason.clear();
    Descriptor file;
    file.fd = ::openat(folder_fd, leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file.fd < 0) {
        const int why = errno;
        if (why == ENOENT) return ModelBytes::Missing;
        reason = why == ELOOP ? std::wstring(L"it is a link, which is not followed here") : SystemReason(why);
        return ModelBytes::Refused;
    }
    struct stat st {};
    if (::fstat(file.fd, &st) != 0) {
        reason = SystemReason(errno);
        return ModelBytes::Refused;
    }
    if (!S_ISREG(st.st_mode)) {
        reason = TypeProblem(st.st_mode);
        return ModelBytes::Refused;
    }
    if (expected != nullptr && (st.st_dev != expected->st_dev || st.st_ino != expected->st_ino)) {
        reason = L"the file was replaced by another one meanwhile";
        return ModelBytes::Refused;
    }
    // Released with the descriptor.
    if (!TakeSharedLock(file.fd)) return ModelBytes::Locked;
    try {
        bytes.reserve(static_cast<size_t>(st.st_size));
        const int err = ReadRestOf(file.fd, std::numeric_limits<uint64_t>::max(), bytes);
        if (err != 0) {
            reason = SystemReason(err);
            return ModelBytes::Refused;
        }
    } catch (const std::bad_alloc&) {
        bytes.clear();
        bytes.shrink_to_fit();
        reason = L"there is not enough memory to read it";
        return ModelBytes::Refused;
    }
    return ModelBytes::Read;
}

void RemoveLeftoverCopies(int folder_fd, const std::string& leaf) {
    const int walk = ::fcntl(folder_fd, F_DUPFD_CLOEXEC, 0);
    if (walk < 0) return;
    DIR* dir = ::fdopendir(walk);
    if (dir == nullptr) {
        ::close(walk);
        return;
    }
    // A duplicate shares its position with the descriptor: read from the start.
    ::rewinddir(dir);
    const std::string stem = leaf + ".~tmp";
    std::vector<std::string> names;
    while (const struct dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, stem.size(), stem) != 0) continue;
        size_t i = stem.size();
        while (i < name.size() && name[i] >= '0' && name[i] <= '9') ++i;
        if (i == stem.size()) continue;
        const std::string rest = name.substr(i);
        if (rest.empty() || rest == "-journal" || rest == "-wal" || rest == "-shm") names.push_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : names) {
        struct stat st {};
        if (::fstatat(folder_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == ::geteuid())
            ::unlinkat(folder_fd, name.c_str(), 0);
    }
}

}  // namespace vlm
