// Writing a raster in a private folder beside the inputs and renaming it out
// when whole (see outputraster.h).
#include "outputraster.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "outputfiles.h"
#include "privatefolder.h"
#include "textconv.h"
#include "vlm_services.h"

namespace fs = std::filesystem;

namespace vlm {

namespace {

const int32_t MAX_BACKUPS = 1000;
// Names taken meanwhile before a save gives up.
const int32_t MAX_RENAMES = 1000;

std::wstring Reason(int err) { return FromUtf8(std::strerror(err)); }

// The names in the folder open as |fd|, shortest first.
std::vector<std::wstring> NamesShortestFirst(int fd) {
    std::vector<std::wstring> names;
    const int walk = ::dup(fd);
    DIR* dir = walk >= 0 ? ::fdopendir(walk) : nullptr;
    if (dir == nullptr) {
        if (walk >= 0) ::close(walk);
        return names;
    }
    // A duplicate shares its position with the descriptor: read from the start.
    ::rewinddir(dir);
    while (const struct dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(FromPath(fs::path(name)));
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return names;
}

// Makes a written file durable before it takes a real name: a crash right
// after the rename must not leave an empty file under it.
int SyncFile(int folder, const std::wstring& name) {
    const int fd = ::openat(folder, ToPath(name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return errno;
    const int err = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    ::close(fd);
    return err;
}

// Renames |from| in the folder |from_fd| to |to| in |to_fd| unless something
// stands under |to|; 0 or the errno.
int RenameNoReplaceAt(int from_fd, const std::wstring& from, int to_fd, const std::wstring& to) {
    const fs::path source = ToPath(from), target = ToPath(to);
    if (::renameat2(from_fd, source.c_str(), to_fd, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the flag: a hard link fails just as well when
    // the target exists.
    if (::linkat(from_fd, source.c_str(), to_fd, target.c_str(), 0) == 0) {
        ::unlinkat(from_fd, source.c_str(), 0);
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return errno;
    struct stat st;
    if (::fstatat(to_fd, target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    if (errno != ENOENT) return errno;
    return ::renameat(from_fd, source.c_str(), to_fd, target.c_str()) == 0 ? 0 : errno;
}

// Gives the file under |leaf| of the folder |fd| a second name, its first
// free backup name, so that |leaf| keeps it until the new file replaces it.
// Answers the backup leaf, or an empty text with the errno in |err|
// (EXDEV-like answers from a file system without links among them).
std::wstring LinkAsBackup(int fd, const std::wstring& leaf, int& err) {
    for (int32_t n = 1; n <= MAX_BACKUPS; ++n) {
        const std::wstring candidate = leaf + wfmt(L"_bk%d", n);
        if (::linkat(fd, ToPath(leaf).c_str(), fd, ToPath(candidate).c_str(), 0) == 0) return candidate;
        if (errno != EEXIST) {
            err = errno;
            return std::wstring();
        }
    }
    err = EEXIST;
    return std::wstring();
}

// Puts one written file, |temp| in the private folder, under |leaf| in the
// folder it was made in, shown as |name|. Answers 0, or the errno with the
// message in |error|.
int Publish(const CPrivateFolder& work, const std::wstring& temp, const std::wstring& leaf, const std::wstring& name,
            bool keepEarlier, std::wstring& backup, std::wstring& error) {
    const int folder = work.ParentFd();
    struct stat st;
    const bool earlier = ::fstatat(folder, ToPath(leaf).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (earlier && S_ISDIR(st.st_mode)) {
        error = wfmt(L"'%s' is a folder, not a raster; it is left as it is.", name);
        return EISDIR;
    }
    if (!keepEarlier || !earlier) {
        const int err = RenameNoReplaceAt(work.Fd(), temp, folder, leaf);
        if (err == EEXIST)
            error = wfmt(L"Cannot save '%s': another program took the name meanwhile.", name);
        else if (err != 0)
            error = wfmt(L"Cannot save '%s': %s.", name, Reason(err));
        return err;
    }
    int err = 0;
    const std::wstring backup_leaf = LinkAsBackup(folder, leaf, err);
    if (!backup_leaf.empty()) {
        // One step: the name holds the earlier file up to here, the new one after.
        if (::renameat(work.Fd(), ToPath(temp).c_str(), folder, ToPath(leaf).c_str()) == 0) {
            backup = name + backup_leaf.substr(leaf.size());
            return 0;
        }
        err = errno;
        ::unlinkat(folder, ToPath(backup_leaf).c_str(), 0);
        error = wfmt(L"Cannot save '%s': %s.", name, Reason(err));
        return err;
    }
    if (err == EEXIST) {
        error = wfmt(L"Too many backups for file '%s'", name);
        return err;
    }
    // A file system without hard links: the earlier file is moved aside first.
    backup = MoveAsideAsBackup(name, error);
    if (backup.empty()) return EIO;
    err = RenameNoReplaceAt(work.Fd(), temp, folder, leaf);
    if (err == 0) return 0;
    error = wfmt(L"Cannot save '%s': %s.", name, Reason(err));
    if (RenameNoReplace(backup, name) == 0) backup.clear();
    return err;
}

bool EndsWith(const std::wstring& text, const std::wstring& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

RasterSaveResult SaveRasterWhole(const std::wstring& path, bool keepEarlier,
                                 const std::function<bool(const std::wstring&)>& write,
                                 const std::function<std::wstring()>& nextName, const std::wstring& extension) {
    RasterSaveResult result;
    // A failure is told under the name the driver means for the raster.
    result.target = extension.empty() || EndsWith(path, extension) ? path : path + extension;
    const fs::path target = ToPath(path);
    fs::path folder = target.parent_path();
    const std::wstring leaf = FromPath(target.filename());
    // A driver creates its files by name and empties what it finds there,
    // through a link too: it writes only where nobody else can put anything,
    // and reaches that folder through its descriptor, whatever another user
    // puts under the folder's name meanwhile.
    const CPrivateFolder work(target);
    if (!work.IsMade()) {
        result.errors.push_back(wfmt(L"Cannot save '%s': %s.", result.target, work.ErrorText()));
        return result;
    }
    bool wrote = false;
    {
        // The driver's messages name the folder as others see it.
        LogLines said;
        {
            const CLogCapture capture(said);
            wrote = write(FromPath(work.Inside()));
        }
        for (auto& line : said) line.second = work.ShownText(line.second);
        LogAddLines(said);
    }
    // What the driver wrote: the raster, with its extension, and side files.
    std::vector<std::wstring> names = NamesShortestFirst(work.Fd());
    if (!wrote || names.empty()) return result;
    // The raster is the shortest name that begins with the leaf; it takes its
    // name last, once its side files stand beside it.
    auto raster = std::find_if(names.begin(), names.end(),
                               [&](const std::wstring& n) { return n.compare(0, leaf.size(), leaf) == 0; });
    if (raster == names.end()) {
        result.errors.push_back(wfmt(L"Cannot save '%s': the driver wrote no file of that name.", path));
        return result;
    }
    std::rotate(raster, raster + 1, names.end());
    // The real leaf of a written file under the leaf |real_leaf|, and its name.
    auto real_leaf_of = [&](const std::wstring& name, const std::wstring& real_leaf) {
        const bool ours = name.compare(0, leaf.size(), leaf) == 0;
        return ours ? real_leaf + name.substr(leaf.size()) : name;
    };
    auto real_name = [&](const std::wstring& name, const std::wstring& real_leaf) {
        return FromPath(folder / ToPath(real_leaf_of(name, real_leaf)));
    };
    std::wstring real_leaf = leaf;
    result.target = real_name(names.back(), real_leaf);
    for (const std::wstring& name : names) {
        const int err = SyncFile(work.Fd(), name);
        if (err != 0) {
            result.errors.push_back(wfmt(L"Cannot save '%s': %s.", real_name(name, real_leaf), Reason(err)));
            return result;
        }
    }
    // Files are put out only from a folder still standing where it was made:
    // one moved away means somebody else meddled with the save.
    if (!work.InPlace()) {
        result.errors.push_back(wfmt(L"Cannot save '%s': %s.", result.target, work.MovedText()));
        return result;
    }
    // Takes the files put out so far back into the private folder.
    auto take_back = [&](size_t count) {
        for (size_t j = 0; j < count; ++j)
            RenameNoReplaceAt(work.ParentFd(), real_leaf_of(names[j], real_leaf), work.Fd(), names[j]);
    };
    for (int32_t attempt = 0;; ++attempt) {
        bool taken = false;
        for (size_t k = 0; k < names.size() && !taken; ++k) {
            const std::wstring real = real_name(names[k], real_leaf);
            std::wstring backup, error;
            const int err =
                Publish(work, names[k], real_leaf_of(names[k], real_leaf), real, keepEarlier, backup, error);
            if (err == EEXIST && !keepEarlier && nextName && attempt < MAX_RENAMES) {
                // Another run took the name meanwhile: the files move on to the next free one.
                take_back(k);
                taken = true;
                break;
            }
            if (err != 0) {
                if (!keepEarlier) take_back(k);
                result.errors.push_back(error);
                return result;
            }
            if (k + 1 == names.size()) {
                result.written = real;
                result.backup = backup;
            }
        }
        if (!taken) break;
        const std::wstring taken_name = result.target;
        // The next name stands in the same folder: only its leaf is taken.
        const fs::path next = ToPath(nextName());
        real_leaf = FromPath(next.filename());
        result.target = real_name(names.back(), real_leaf);
        result.notes.push_back(wfmt(L"'%s' was taken by another program meanwhile; the raster is saved as '%s'.",
                                    taken_name, result.target));
    }
    ::fsync(work.ParentFd());
    result.saved = true;
    return result;
}

}  // namespace vlm
