// Writing a raster in a private folder beside the inputs and renaming it out
// when whole (see outputraster.h).
#include "outputraster.h"

#include <fcntl.h>
#include <sys/inotify.h>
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

namespace fs = std::filesystem;

namespace vlm {

namespace {

const int32_t MAX_BACKUPS = 1000;
// Names taken meanwhile before a save gives up.
const int32_t MAX_RENAMES = 1000;

std::wstring Reason(int err) { return FromUtf8(std::strerror(err)); }

// The names in |folder|, shortest first.
std::vector<std::wstring> NamesShortestFirst(const fs::path& folder) {
    std::vector<std::wstring> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        names.push_back(FromPath(it->path().filename()));
    }
    std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return names;
}

// The names created in a folder from now on, removed again or not: what a
// driver that failed meant to write. Nothing is seen where the system keeps
// no such watch.
class CreationWatch {
public:
    explicit CreationWatch(const fs::path& folder)
        : m_Fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (m_Fd >= 0 && ::inotify_add_watch(m_Fd, folder.c_str(), IN_CREATE) < 0) {
            ::close(m_Fd);
            m_Fd = -1;
        }
    }
    ~CreationWatch() {
        if (m_Fd >= 0) ::close(m_Fd);
    }
    CreationWatch(const CreationWatch&) = delete;
    CreationWatch& operator=(const CreationWatch&) = delete;

    std::vector<std::wstring> Names() const {
        std::vector<std::wstring> names;
        if (m_Fd < 0) return names;
        alignas(struct inotify_event) char buffer[8192];
        for (;;) {
            const ssize_t got = ::read(m_Fd, buffer, sizeof buffer);
            if (got <= 0) break;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
                if (event->len > 0) names.push_back(FromUtf8Name(event->name));
                at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
            }
        }
        return names;
    }

private:
    int m_Fd;
};

// Makes a written file durable before it takes a real name: a crash right
// after the rename must not leave an empty file under it.
int SyncFile(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return errno;
    const int err = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    ::close(fd);
    return err;
}

void SyncFolder(const fs::path& folder) {
    const int fd = ::open((folder.empty() ? fs::path(".") : folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Gives the file under |name| a second name, its first free backup name, so
// that |name| keeps it until the new file replaces it. Answers the backup
// name, or an empty text with the errno in |err| (EXDEV-like answers from a
// file system without links among them).
std::wstring LinkAsBackup(const std::wstring& name, int& err) {
    for (int32_t n = 1; n <= MAX_BACKUPS; ++n) {
        const std::wstring candidate = name + wfmt(L"_bk%d", n);
        if (::link(ToPath(name).c_str(), ToPath(candidate).c_str()) == 0) return candidate;
        if (errno != EEXIST) {
            err = errno;
            return std::wstring();
        }
    }
    err = EEXIST;
    return std::wstring();
}

// Puts one written file under its real name. Answers 0, or the errno with
// the message in |error|.
int Publish(const std::wstring& temp, const std::wstring& name, bool keepEarlier, std::wstring& backup,
            std::wstring& error) {
    const fs::path from = ToPath(temp), to = ToPath(name);
    struct stat st;
    const bool earlier = ::lstat(to.c_str(), &st) == 0;
    if (earlier && S_ISDIR(st.st_mode)) {
        error = wfmt(L"'%s' is a folder, not a raster; it is left as it is.", name);
        return EISDIR;
    }
    if (!keepEarlier || !earlier) {
        const int err = RenameNoReplace(temp, name);
        if (err == EEXIST)
            error = wfmt(L"Cannot save '%s': another program took the name meanwhile.", name);
        else if (err != 0)
            error = wfmt(L"Cannot save '%s': %s.", name, Reason(err));
        return err;
    }
    int err = 0;
    backup = LinkAsBackup(name, err);
    if (!backup.empty()) {
        // One step: the name holds the earlier file up to here, the new one after.
        if (::rename(from.c_str(), to.c_str()) == 0) return 0;
        err = errno;
        ::unlink(ToPath(backup).c_str());
        backup.clear();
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
    err = RenameNoReplace(temp, name);
    if (err == 0) return 0;
    error = wfmt(L"Cannot save '%s': %s.", name, Reason(err));
    if (RenameNoReplace(backup, name) == 0) backup.clear();
    return err;
}

}  // namespace

RasterSaveResult SaveRasterWhole(const std::wstring& path, bool keepEarlier,
                                 const std::function<bool(const std::wstring&)>& write,
                                 const std::function<std::wstring()>& nextName) {
    RasterSaveResult result;
    result.target = path;
    const fs::path target = ToPath(path);
    fs::path folder = target.parent_path();
    const std::wstring leaf = FromPath(target.filename());
    // A driver creates its files by name and empties what it finds there,
    // through a link too: it writes only where nobody else can put anything.
    const CPrivateFolder work(target);
    if (!work.IsMade()) {
        result.errors.push_back(wfmt(L"Cannot save '%s': %s.", path, Reason(work.Error())));
        return result;
    }
    bool wrote = false;
    {
        const CreationWatch watch(work.Path());
        wrote = write(FromPath(work.Inside()));
        // A failure is told under the name the driver meant for the raster.
        std::vector<std::wstring> created = watch.Names();
        std::sort(created.begin(), created.end(), [](const std::wstring& a, const std::wstring& b) {
            return a.size() != b.size() ? a.size() < b.size() : a < b;
        });
        for (const std::wstring& name : created)
            if (name.compare(0, leaf.size(), leaf) == 0) {
                result.target = FromPath(folder / ToPath(name));
                break;
            }
    }
    // What the driver wrote: the raster, with its extension, and side files.
    std::vector<std::wstring> names = NamesShortestFirst(work.Path());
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
    // The real name of a written file under the leaf |real_leaf|.
    auto real_name = [&](const std::wstring& name, const std::wstring& real_leaf) {
        const bool ours = name.compare(0, leaf.size(), leaf) == 0;
        return FromPath(folder / ToPath(ours ? real_leaf + name.substr(leaf.size()) : name));
    };
    std::wstring real_leaf = leaf;
    result.target = real_name(names.back(), real_leaf);
    for (const std::wstring& name : names) {
        const int err = SyncFile(work.Path() / ToPath(name));
        if (err != 0) {
            result.errors.push_back(wfmt(L"Cannot save '%s': %s.", real_name(name, real_leaf), Reason(err)));
            return result;
        }
    }
    // Takes the files put out so far back into the private folder.
    auto take_back = [&](size_t count) {
        for (size_t j = 0; j < count; ++j)
            RenameNoReplace(real_name(names[j], real_leaf), FromPath(work.Path() / ToPath(names[j])));
    };
    for (int32_t attempt = 0;; ++attempt) {
        bool taken = false;
        for (size_t k = 0; k < names.size() && !taken; ++k) {
            const std::wstring real = real_name(names[k], real_leaf);
            std::wstring backup, error;
            const int err =
                Publish(FromPath(work.Path() / ToPath(names[k])), real, keepEarlier, backup, error);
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
        const fs::path next = ToPath(nextName());
        folder = next.parent_path();
        real_leaf = FromPath(next.filename());
        result.target = real_name(names.back(), real_leaf);
        result.notes.push_back(wfmt(L"'%s' was taken by another program meanwhile; the raster is saved as '%s'.",
                                    taken_name, result.target));
    }
    SyncFolder(folder);
    result.saved = true;
    return result;
}

}  // namespace vlm
