// The low-level chores every reader and writer of files meets, each done one
// way here: holding a descriptor, opening a leaf to read, reading and writing
// all bytes, listing a folder through its descriptor, the backup name, and a
// rename that never replaces. A chore done by hand a second time is where
// the next fault hides.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace vlm {

// Holds an open descriptor and closes it when it goes.
class CFd {
public:
    CFd() = default;
    explicit CFd(int fd) : m_Fd(fd) {}
    ~CFd() { Reset(); }
    CFd(CFd&& other) noexcept : m_Fd(other.Release()) {}
    CFd& operator=(CFd&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;

    int Get() const { return m_Fd; }
    bool Valid() const { return m_Fd >= 0; }
    // Gives the descriptor up without closing it.
    int Release() {
        const int fd = m_Fd;
        m_Fd = -1;
        return fd;
    }
    // Closes what it held (keeping errno) and holds |fd| instead.
    void Reset(int fd = -1);

private:
    int m_Fd = -1;
};

// Writes all |size| bytes at the descriptor's position, again after an
// interruption or a short write; 0 or the errno (EIO for a write that takes nothing).
int WriteAll(int fd, const void* data, size_t size);
inline int WriteAll(int fd, const std::string& bytes) { return WriteAll(fd, bytes.data(), bytes.size()); }
// The same from |offset| on, leaving the position alone.
int WriteAllAt(int fd, const void* data, size_t size, off_t offset);

// Why writes into the file open as |fd| (for writing, and to be discarded)
// fail, found by writing past its end: ENOSPC for a full disk, EFBIG past a
// size limit, EIO for a broken one; 0 when the writes go through. For a
// library that stopped writing with a message of its own.
int WriteFailure(int fd);

// The names in the folder open as |fd|, without "." and "..", read from the
// start through a descriptor of its own (the folder's position stays). False
// with errno when it cannot be read.
bool ListFolder(int fd, std::vector<std::string>& names);

// The status of the file open as |fd|, or of the entry |leaf| of the folder
// open as |fd| (never followed), as the disk holds it now: a disk that keeps
// attributes in a cache (FUSE, a network disk) may still show the size and
// times from before the last write, and what identifies a file is compared
// between a check and a run. Where the system refuses the call that asks for
// them fresh, the plain call answers for the rest of the process, with the
// same fields. 0, or -1 with errno, as fstat and fstatat.
int FreshStat(int fd, struct stat& st);
int FreshStatAt(int folder, const std::string& leaf, struct stat& st);

// Opens the entry |leaf| of the folder open as |folder| for reading, as every
// reader of outside input does: never followed (ELOOP for a link), never
// waited for (a named pipe opens at once), and kept only when it is a
// regular file. The descriptor, with its status (fresh) in |st|; else -1 with errno
// (EISDIR for a folder, EINVAL for another special file, |st| then telling
// which; |st| stays empty when nothing was opened). |access| O_RDWR opens it
// for writing too, for a writer's lock.
int OpenRegularLeaf(int folder, const std::string& leaf, struct stat& st, int access = O_RDONLY);

// Reads up to |length| bytes of the open file |fd| from |offset| on into
// |bytes| (fewer at the file's end), again after an interruption, leaving the
// position alone: a file already open is read through its descriptor, never
// opened again by a name; 0 or the errno (|bytes| emptied).
int ReadAt(int fd, off_t offset, size_t length, std::string& bytes);

// "<leaf>_bk<n>": where an earlier file is kept.
std::string BackupLeaf(const std::string& leaf, int n);

// Renames |from| in the folder |from_fd| to |to| in |to_fd| unless something
// stands under |to| (files and folders alike); 0 or the errno (EEXIST when
// something stands there).
int RenameNoReplaceAt(int from_fd, const std::string& from, int to_fd, const std::string& to);

// Locks of open file descriptions on |length| bytes from |start| of the file
// open as |fd|: they belong to that opening, so a close elsewhere in the
// program never drops them, and another opening (of this process too) meets
// them. Sets a lock of |type| (F_RDLCK, F_WRLCK, F_UNLCK) without waiting;
// false with errno.
bool LockRange(int fd, short type, off_t start, off_t length);
// Whether another opening holds a lock on the range that a lock of |type|
// through |fd| would meet: 1 when one does, 0 when none does, -1 (errno set)
// when the file system cannot tell.
int RangeLockHeld(int fd, short type, off_t start, off_t length);

}  // namespace vlm
