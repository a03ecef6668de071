// Writing a raster beside the inputs under a hidden name and renaming it when
// whole (see outputraster.h).
#include "outputraster.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "outputfiles.h"
#include "textconv.h"

namespace fs = std::filesystem;

namespace vlm {

namespace {

const int32_t MAX_BACKUPS = 1000;

std::atomic<unsigned> g_RasterCounter{0};

std::wstring Reason(int err) { return FromUtf8(std::strerror(err)); }

// The names in |folder| that begin with |prefix|, shortest first.
std::vector<std::wstring> NamesWithPrefix(const fs::path& folder, const std::wstring& prefix) {
    std::vector<std::wstring> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::wstring name = FromPath(it->path().filename());
        if (name.compare(0, prefix.size(), prefix) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return names;
}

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
                                 const std::function<bool(const std::wstring&)>& write) {
    RasterSaveResult result;
    const fs::path target = ToPath(path);
    const fs::path folder = target.parent_path();
    const std::wstring leaf = FromPath(target.filename());
    const std::wstring prefix =
        wfmt(L".~%d-%u-", static_cast<int>(::getpid()), g_RasterCounter.fetch_add(1));
    const fs::path temp = folder / ToPath(prefix + leaf);

    const bool wrote = write(FromPath(temp));
    // What the driver wrote: the hidden name, with its extension, and side files.
    std::vector<std::wstring> names = NamesWithPrefix(folder, prefix);
    auto discard = [&](size_t from) {
        std::error_code ec;
        for (size_t k = from; k < names.size(); ++k) fs::remove(folder / ToPath(names[k]), ec);
    };
    if (!wrote || names.empty()) {
        discard(0);
        return result;
    }
    // The raster is the shortest name that begins as the hidden name does; it
    // takes its name last, once its side files stand beside it.
    const std::wstring main = prefix + leaf;
    auto raster = std::find_if(names.begin(), names.end(),
                               [&](const std::wstring& n) { return n.compare(0, main.size(), main) == 0; });
    if (raster == names.end()) {
        discard(0);
        result.errors.push_back(wfmt(L"Cannot save '%s': the driver wrote no file of that name.", path));
        return result;
    }
    std::rotate(raster, raster + 1, names.end());
    for (const std::wstring& name : names) {
        const int err = SyncFile(folder / ToPath(name));
        if (err != 0) {
            result.errors.push_back(wfmt(L"Cannot save '%s': %s.", path, Reason(err)));
            discard(0);
            return result;
        }
    }
    for (size_t k = 0; k < names.size(); ++k) {
        const std::wstring real = FromPath(folder / ToPath(names[k].substr(prefix.size())));
        std::wstring backup, error;
        if (Publish(FromPath(folder / ToPath(names[k])), real, keepEarlier, backup, error) != 0) {
            result.errors.push_back(error);
            discard(k);
            return result;
        }
        if (k + 1 == names.size()) {
            result.written = real;
            result.backup = backup;
        }
    }
    SyncFolder(folder);
    result.saved = true;
    return result;
}

}  // namespace vlm
