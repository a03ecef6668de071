// The model file's bytes reached through a folder's descriptor (see
// db_sqlite3_file.h).
#include "db_sqlite3_file.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <system_error>
#include <vector>

#include "fdchores.h"
#include "inputfile.h"
#include "pathwalk.h"
#include "textconv.h"

namespace vlm {

const char* const kModelSideEndings[3] = {"-journal", "-wal", "-shm"};

const wchar_t* SideFileUse(const std::string& ending) {
    if (ending == "-journal") return L"play back into the model as an unfinished change";
    if (ending == "-wal") return L"read as changes to the model";
    return L"use as the index of changes to the model";
}

namespace {

std::wstring SystemReason(int error) { return FromUtf8(std::generic_category().message(error)); }

// SQLite's locks are byte ranges far into the file (a gigabyte in): a
// reader holds the shared range, which a writer must hold alone to change
// the file, and takes the pending byte first, as a writer waiting for the
// readers to leave holds it. In write-ahead-log mode the writer holds a
// byte of the index beside the model instead.
constexpr off_t kPendingByte = 0x40000000;
constexpr off_t kReservedByte = kPendingByte + 1;
constexpr off_t kSharedFirst = kPendingByte + 2;
constexpr off_t kSharedSize = 510;
constexpr off_t kLogWriterByte = 120;

// True when another program holds a lock on the range that a lock of
// |type| through |fd| would meet. Only asked; a file system without such
// locks answers false.
bool HeldByOther(int fd, short type, off_t start, off_t length) { return RangeLockHeld(fd, type, start, length) > 0; }

// Takes the lock of a writer on the range through |fd|: false while another
// program holds any lock there. A descriptor open for reading only can take
// no such lock: it then only asks.
bool TakeWriteLock(int fd, off_t start, off_t length) {
    if (LockRange(fd, F_WRLCK, start, length)) return true;
    if (errno == EAGAIN || errno == EACCES) return false;
    return errno != EBADF || !HeldByOther(fd, F_WRLCK, start, length);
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

// Whether the model open as |fd| is in write-ahead-log mode (its header's
// read and write versions).
bool InLogMode(int fd) {
    unsigned char versions[2] = {0, 0};
    if (::pread(fd, versions, sizeof versions, 18) != static_cast<ssize_t>(sizeof versions)) return false;
    return versions[0] == 2 || versions[1] == 2;
}

uint32_t BigEndian32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// The SQLite database header: 100 bytes, starting with this text.
constexpr size_t kHeaderBytes = 100;
const char kHeaderText[] = "SQLite format 3";

// How much of a file of |file_size| bytes whose first bytes are |head| SQLite
// reads: its page size times its page count where the header's count is
// valid (the change counter equals the count's "valid for" number), else
// the whole file. False when the header is not that of an SQLite database.
bool DatabaseLength(const std::string& head, uint64_t file_size, uint64_t& length) {
    if (head.size() < kHeaderBytes || std::memcmp(head.data(), kHeaderText, sizeof kHeaderText) != 0) return false;
    const auto* h = reinterpret_cast<const unsigned char*>(head.data());
    uint32_t page = (uint32_t(h[16]) << 8) | h[17];
    if (page == 1) page = 65536;
    if (page < 512 || page > 65536 || (page & (page - 1)) != 0) return false;
    const uint32_t pages = BigEndian32(h + 28);
    const bool counted = pages != 0 && BigEndian32(h + 24) == BigEndian32(h + 92);
    length = counted ? std::min<uint64_t>(uint64_t(page) * pages, file_size) : file_size;
    return true;
}

}  // namespace

ModelBytes OpenModelFile(int folder_fd, const std::string& leaf, const struct stat* expected, bool for_save,
                         CFd& file, std::wstring& reason) {
    reason.clear();
    file.Reset(-1);
    struct stat st {};
    // A save writes nothing through it; it opens it for writing to hold a
    // writer's lock.
    if (for_save) file.Reset(OpenRegularLeaf(folder_fd, leaf, st, O_RDWR));
    if (!file.Valid()) file.Reset(OpenRegularLeaf(folder_fd, leaf, st));
    if (!file.Valid()) {
        const int why = errno;
        if (st.st_mode != 0) {
            reason = TypeProblem(st.st_mode);
            return ModelBytes::Refused;
        }
        if (why == ENOENT) return ModelBytes::Missing;
        // A socket cannot be opened at all; it is told as what it is.
        if (why == ENXIO && ::fstatat(folder_fd, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            !S_ISREG(st.st_mode)) {
            reason = TypeProblem(st.st_mode);
            return ModelBytes::Refused;
        }
        reason = why == ELOOP ? std::wstring(L"it is a link, which is not followed here") : SystemReason(why);
        return ModelBytes::Refused;
    }
    if (expected != nullptr && (st.st_dev != expected->st_dev || st.st_ino != expected->st_ino))
        reason = L"the file was replaced by another one meanwhile";
    if (!reason.empty()) {
        file.Reset(-1);
        return ModelBytes::Refused;
    }
    ModelBytes taken = ModelBytes::Read;
    if (!TakeSharedLock(file.Get()) || (for_save && !TakeWriteLock(file.Get(), kReservedByte, 1)))
        taken = ModelBytes::Locked;
    else if (for_save && InLogMode(file.Get()) && !TakeWriteLock(file.Get(), kSharedFirst, kSharedSize))
        taken = ModelBytes::OpenElsewhere;
    if (taken != ModelBytes::Read) file.Reset(-1);
    return taken;
}

ModelBytes ReadOpenModel(int fd, std::string& bytes, std::wstring& reason) {
    bytes.clear();
    reason.clear();
    try {
        struct stat st {};
        if (FreshStat(fd, st) != 0) {
            reason = SystemReason(errno);
            return ModelBytes::Refused;
        }
        std::string head;
        int err = ReadAt(fd, 0, kHeaderBytes, head);
        uint64_t length = 0;
        if (err == 0 && !head.empty() && !DatabaseLength(head, static_cast<uint64_t>(st.st_size), length))
            return ModelBytes::NotADatabase;
        if (err == 0 && length > 0) err = ReadAt(fd, 0, static_cast<size_t>(length), bytes);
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

bool HeldForChangeByOther(int fd, int folder_fd, const std::string& leaf) {
    // Readers hold their ranges for reading only, so any lock for writing
    // from the pending byte to the end of the shared range is a writer's.
    if (HeldByOther(fd, F_RDLCK, kPendingByte, kSharedFirst + kSharedSize - kPendingByte)) return true;
    const std::string index = leaf + "-shm";
    struct stat st {};
    const CFd shm(OpenRegularLeaf(folder_fd, index, st));
    return shm.Valid() && HeldByOther(shm.Get(), F_RDLCK, kLogWriterByte, 1);
}

bool OpenInLogModeElsewhere(int fd) { return InLogMode(fd) && HeldByOther(fd, F_WRLCK, kSharedFirst, kSharedSize); }

bool SideFileHoldsChange(int folder_fd, const std::string& name, const std::string& ending, const struct stat& st) {
    // SQLite follows a link at a side name: what it leads to is what counts,
    // read (never written) through it. A link leading nowhere leads SQLite
    // nowhere either; one leading to anything but a file may hold anything.
    const bool link = S_ISLNK(st.st_mode);
    if (!S_ISREG(st.st_mode) && !link) return false;
    CFd file;
    file.Reset(::openat(folder_fd, name.c_str(),
                        O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (link ? 0 : O_NOFOLLOW)));
    struct stat now {};
    if (link) {
        if (!file.Valid()) return errno != ENOENT;
        if (FreshStat(file.Get(), now) != 0 || !S_ISREG(now.st_mode)) return true;
    }
    const off_t size = link ? now.st_size : st.st_size;
    // A log holds frames after its 32-byte header.
    if (ending == "-wal") return size > 32;
    if (ending != "-journal") return false;
    if (size == 0) return false;
    // A journal that cannot be looked into may hold anything.
    if (!link &&
        (!file.Valid() || FreshStat(file.Get(), now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino))
        return true;
    // SQLite zeroes a journal's 28-byte header to finish a change without
    // removing the file; a journal whose header holds anything else is one
    // it would play back.
    std::string head;
    if (ReadAt(file.Get(), 0, 28, head) != 0) return true;
    for (char c : head)
        if (c != 0) return true;
    return false;
}

void RemoveLeftoverCopies(int folder_fd, const std::string& leaf) {
    std::vector<std::string> all;
    if (!ListFolder(folder_fd, all)) return;
    const std::string stem = leaf + ".~tmp";
    std::vector<std::string> names;
    for (const std::string& name : all) {
        if (name.compare(0, stem.size(), stem) != 0) continue;
        size_t i = stem.size();
        while (i < name.size() && name[i] >= '0' && name[i] <= '9') ++i;
        if (i == stem.size()) continue;
        const std::string rest = name.substr(i);
        if (rest.empty() || rest == "-journal" || rest == "-wal" || rest == "-shm") names.push_back(name);
    }
    for (const std::string& name : names) {
        struct stat st {};
        if (::fstatat(folder_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            OwnedByUserIn(st.st_uid, folder_fd))
            ::unlinkat(folder_fd, name.c_str(), 0);
    }
}

}  // namespace vlm
