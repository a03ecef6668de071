// Putting a file written in a private folder under its real name (see publish.h).
#include "publish.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "privatefolder.h"
#include "textconv.h"

namespace fs = std::filesystem;

namespace vlm {

namespace {

const int32_t MAX_BACKUPS = 1000;

std::wstring Reason(int err) { return FromUtf8(std::strerror(err)); }

std::wstring CannotSave(const fs::path& shown, int err) {
    return wfmt(L"Cannot save '%s': %s.", FromPath(shown), Reason(err));
}

// Gives the file under |leaf| of the folder |fd| a second name, its first
// free backup name, so that |leaf| keeps it until the new file replaces it.
// Without hard links (|linked| false) the file is moved there instead.
// Answers the backup leaf, or an empty text with the errno in |err|.
std::string BackupOf(int fd, const std::string& leaf, bool& linked, int& err) {
    linked = true;
    for (int32_t n = 1; n <= MAX_BACKUPS; ++n) {
        const std::string candidate = BackupLeaf(leaf, n);
        const int done = linked ? ::linkat(fd, leaf.c_str(), fd, candidate.c_str(), 0) == 0 ? 0 : errno
                                : RenameNoReplaceAt(fd, leaf, fd, candidate);
        if (done == 0) return candidate;
        if (done == EEXIST) continue;
        if (linked && (done == EPERM || done == EOPNOTSUPP || done == ENOSYS || done == EMLINK)) {
            // A file system without hard links: the earlier file moves aside.
            linked = false;
            --n;
            continue;
        }
        err = done;
        return std::string();
    }
    err = EEXIST;
    return std::string();
}

// Whether |st| is something of another user. A disk that makes owners up
// shows the owner it gives what the program makes in |work|'s folder on
// everything there, the user's own earlier files too: that owner counts as the user's.
bool Foreign(const struct stat& st, const CPrivateFolder& work) { return !OwnedByUserIn(st.st_uid, work.ParentFd()); }

std::wstring ForeignText(const fs::path& shown, const struct stat& st) {
    return wfmt(L"Cannot save '%s': it belongs to another user (%s); a file of somebody else is never replaced, "
                L"so nothing is changed.",
                FromPath(shown), UserName(st.st_uid));
}

}  // namespace

int PublishFrom(const CPrivateFolder& work, const std::string& temp, const std::string& leaf, const fs::path& shown,
                const PublishRule& rule, std::wstring& backup, std::wstring& error) {
    const int folder = work.ParentFd();
    struct stat earlier;
    const bool was = ::fstatat(folder, leaf.c_str(), &earlier, AT_SYMLINK_NOFOLLOW) == 0;
    if (was && S_ISDIR(earlier.st_mode)) {
        error = wfmt(L"'%s' is a folder, not a file; it is left as it is.", FromPath(shown));
        return EISDIR;
    }
    if (was && rule.refuseForeign && rule.replaceEarlier && Foreign(earlier, work)) {
        error = ForeignText(shown, earlier);
        return EPERM;
    }
    // A device, a pipe or a socket has no content a file could replace.
    if (was && !S_ISREG(earlier.st_mode) && !S_ISLNK(earlier.st_mode)) {
        error = wfmt(L"'%s' is not a regular file; it is left as it is.", FromPath(shown));
        return EINVAL;
    }
    // The written file, reached by descriptor: a library may have made it
    // anew under the name, but nothing but a plain file goes out.
    const int fd = ::openat(work.Fd(), temp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = fd < 0 ? errno : EINVAL;
        if (fd >= 0) ::close(fd);
        error = CannotSave(shown, err);
        return err;
    }
    // The earlier file's bits only when it is the user's own; never the
    // bits that would run it as somebody or keep it from others' removal.
    mode_t mode = st.st_mode & 0777;
    if (was && S_ISREG(earlier.st_mode) && !Foreign(earlier, work)) {
        mode = earlier.st_mode & 0777;
        // Its group too; where the system refuses it, the bits meant for that
        // group are given to no other.
        if (earlier.st_gid != st.st_gid && ::fchown(fd, static_cast<uid_t>(-1), earlier.st_gid) != 0)
            mode &= ~static_cast<mode_t>(070);
    }
    int err = (st.st_mode & 07777) != mode && ::fchmod(fd, mode) != 0 ? errno : 0;
    // A crash right after the rename must not leave an empty file under the name.
    if (err == 0 && ::fsync(fd) != 0 && errno != EINVAL) err = errno;
    ::close(fd);
    if (err != 0) {
        error = CannotSave(shown, err);
        return err;
    }
    // A file goes out only from a folder still standing where it was made:
    // one moved away means somebody else meddled with the save.
    if (!work.InPlace()) {
        error = wfmt(L"Cannot save '%s': %s.", FromPath(shown), work.MovedText());
        return ESTALE;
    }
    // What goes out is the file the save made there, not one put in its place.
    if (!work.StillMade(temp)) {
        error = wfmt(L"Cannot save '%s': the file written in the working folder '%s' was replaced by somebody else "
                     L"meanwhile; nothing is put in place.",
                     FromPath(shown), FromPath(work.Path()));
        return ESTALE;
    }
    // What stands at the name may have changed since it was looked at.
    struct stat now;
    const bool is = ::fstatat(folder, leaf.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
    if (is && rule.refuseForeign && rule.replaceEarlier && Foreign(now, work)) {
        error = ForeignText(shown, now);
        return EPERM;
    }
    if (!is || !rule.replaceEarlier) {
        err = RenameNoReplaceAt(work.Fd(), temp, folder, leaf);
        if (err == EEXIST)
            error = wfmt(L"Cannot save '%s': another program took the name meanwhile.", FromPath(shown));
        else if (err != 0)
            error = CannotSave(shown, err);
    } else if (rule.keepEarlierAsBackup) {
        bool linked = true;
        const std::string kept = BackupOf(folder, leaf, linked, err);
        if (kept.empty()) {
            error = err == EEXIST ? wfmt(L"Too many backups for file '%s'", FromPath(shown)) : CannotSave(shown, err);
            return err;
        }
        // Linked, the name holds the earlier file up to the rename and the new one after.
        err = linked ? (::renameat(work.Fd(), temp.c_str(), folder, leaf.c_str()) == 0 ? 0 : errno)
                     : RenameNoReplaceAt(work.Fd(), temp, folder, leaf);
        if (err == 0) {
            backup = FromPath(shown) + FromUtf8Name(kept.substr(leaf.size()));
        } else {
            if (linked)
                ::unlinkat(folder, kept.c_str(), 0);
            else
                RenameNoReplaceAt(folder, kept, folder, leaf);
            error = CannotSave(shown, err);
        }
    } else {
        err = ::renameat(work.Fd(), temp.c_str(), folder, leaf.c_str()) == 0 ? 0 : errno;
        if (err != 0) error = CannotSave(shown, err);
    }
    if (err == 0) ::fsync(folder);
    return err;
}

bool PublishFile(const CWalkedName& target, const PublishRule& rule,
                 const std::function<bool(int fd, const fs::path& through, std::wstring& error)>& write,
                 std::wstring& error, std::wstring* backup) {
    if (target.Leaf().empty() || target.Leaf() == ".") {
        error = CannotSave(target.Shown(), EISDIR);
        errno = EISDIR;
        return false;
    }
    const CPrivateFolder work(target);
    if (!work.IsMade()) {
        error = wfmt(L"Cannot save '%s': %s.", FromPath(target.Shown()), work.ErrorText());
        errno = work.Error();
        return false;
    }
    struct stat st;
    // Refused before anything is written: the owner a disk makes up is known
    // by the working folder just made.
    if (rule.refuseForeign && rule.replaceEarlier && target.StatLeaf(st) && Foreign(st, work)) {
        error = ForeignText(target.Shown(), st);
        errno = EPERM;
        return false;
    }
    const std::string& temp = target.Leaf();
    const int fd = work.CreateFile(temp);
    if (fd < 0) {
        const int err = errno;
        error = CannotSave(target.Shown(), err);
        errno = err;
        return false;
    }
    std::wstring why;
    bool wrote = write(fd, work.Inside(), why);
    if (::close(fd) != 0 && wrote) {
        why = Reason(errno);
        wrote = false;
    }
    if (!wrote) {
        errno = EIO;
        error = why.empty() ? wfmt(L"Cannot save '%s'.", FromPath(target.Shown()))
                            : wfmt(L"Cannot save '%s': %s.", FromPath(target.Shown()), work.ShownText(why));
        return false;
    }
    std::wstring kept;
    const int err = PublishFrom(work, temp, target.Leaf(), target.Shown(), rule, kept, error);
    if (err != 0) {
        errno = err;
        return false;
    }
    if (backup != nullptr) *backup = kept;
    return true;
}

bool SaveFileBytes(const fs::path& path, const std::string& bytes, std::wstring& error, const PublishRule& rule) {
    CWalkedName walked;
    std::wstring refusal;
    if (!WalkName(path, WalkFor::Save, walked, refusal)) {
        const int err = errno;
        error = wfmt(L"Cannot save '%s': %s.", FromPath(path), refusal);
        errno = err;
        return false;
    }
    return PublishFile(
        walked, rule,
        [&bytes](int fd, const fs::path&, std::wstring& why) {
            const int err = WriteAll(fd, bytes);
            if (err != 0) why = Reason(err);
            return err == 0;
        },
        error);
}

}  // namespace vlm
