#include "outputfiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include "pathwalk.h"
#include "textconv.h"

namespace fs = std::filesystem;

namespace vlm {

const wchar_t* const RESULT_FILE_SUFFIXES[rflCount] = {L"cell", L"patch", L"class", L"land", L"adj"};

const wchar_t* const OUTPUT_FILES_ERROR = L"Error(s) encountered while trying to create output files.";

namespace {

const int32_t MAX_BACKUPS = 1000;

const char* const LOCK_FILE_NAME = ".vlm-results.lock";

enum class Presence { absent, present, unknown };

// Whether something (a file, a folder, a link) exists under the name.
Presence PresenceOf(const std::wstring& name) {
    std::error_code ec;
    fs::file_status st = fs::symlink_status(ToPath(name), ec);
    if (st.type() == fs::file_type::not_found) return Presence::absent;
    if (ec || !fs::status_known(st)) return Presence::unknown;
    return Presence::present;
}

bool EndsWith(const std::wstring& text, const std::wstring& ending) {
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

}  // namespace

std::wstring StripResultSuffix(const std::wstring& path) {
    std::wstring result = path;
    for (const wchar_t* suffix : RESULT_FILE_SUFFIXES) {
        const std::wstring ending = std::wstring(L".") + suffix;
        if (EndsWith(result, ending)) result.erase(result.size() - ending.size());
    }
    return result;
}

std::wstring ResultFolderStem(const std::wstring& modelFile) {
    const std::wstring stem = modelFile.empty() ? std::wstring() : FromPath(ToPath(modelFile).stem());
    return stem.empty() ? std::wstring(L"results") : stem;
}

namespace {

// A base path ending with a separator, or naming an existing folder (a link
// to one too), stands for that folder.
bool NamesAFolder(const std::wstring& path) {
    if (path.empty()) return false;
    if (path.back() == L'/') return true;
    std::error_code ec;
    return fs::is_directory(ToPath(path), ec);
}

// Walks the folder the results go to: a link on its way that another user
// may have put there refuses the set (its names are dropped), so that no
// result lands in a folder somebody else pointed to.
void RefuseForeignLinks(OutputFileSet& files, const fs::path& folder) {
    CWalkedName walked;
    std::wstring refusal;
    if (WalkName(folder, WalkFor::Folder, walked, refusal) || errno != EPERM) return;
    files.m_Errors.push_back(wfmt(L"Cannot save the results in '%s': %s.", FromPath(folder), refusal));
    for (auto& entry : files.m_Entries) {
        entry.m_HasName = false;
        entry.m_FileName.clear();
    }
}

}  // namespace

OutputFileSet make_OutputFiles(const std::wstring& path, const std::wstring& folderStem) {
    OutputFileSet files;
    if (NamesAFolder(path)) {
        std::wstring folder = path;
        while (folder.size() > 1 && folder.back() == L'/') folder.pop_back();
        std::error_code ec;
        if (!fs::is_directory(ToPath(folder), ec)) {
            files.m_BasePath = folder;
            files.m_Errors.push_back(wfmt(L"'%s' must be an existing folder.", folder));
            return files;
        }
        // The stem is a file name of its own: its dots stay.
        files.m_InFolder = true;
        files.m_BasePath = (folder == L"/" ? std::wstring() : folder) + L"/" + folderStem;
        for (int32_t level = 0; level < rflCount; ++level) {
            files.m_Entries[level].m_FileName = files.m_BasePath + L"." + RESULT_FILE_SUFFIXES[level];
            files.m_Entries[level].m_HasName = true;
        }
        RefuseForeignLinks(files, ToPath(folder));
        return files;
    }

    files.m_BasePath = StripResultSuffix(path);

    const fs::path parent = ToPath(files.m_BasePath).parent_path();
    std::error_code ec;
    if (parent.empty() || !fs::exists(parent, ec)) {
        files.m_Errors.push_back(wfmt(L"'%s' must be an existing folder.", FromPath(parent)));
        return files;
    }

    // The extension of the last element is replaced; dots in folder names stay.
    std::wstring stem = files.m_BasePath;
    const size_t sep = stem.find_last_of(L'/');
    const size_t dot = stem.find_last_of(L'.');
    if (dot != std::wstring::npos && (sep == std::wstring::npos || dot > sep)) stem.erase(dot);
    for (int32_t level = 0; level < rflCount; ++level) {
        files.m_Entries[level].m_FileName = stem + L"." + RESULT_FILE_SUFFIXES[level];
        files.m_Entries[level].m_HasName = true;
    }
    RefuseForeignLinks(files, parent);
    return files;
}

bool CheckResultNames(OutputFileSet& files) {
    for (const auto& entry : files.m_Entries) {
        if (!entry.m_HasName) continue;
        struct stat st;
        if (::lstat(ToPath(entry.m_FileName).c_str(), &st) != 0) {
            // Nothing there is fine; a name too long for the file system is
            // told now, with the system's reason, not later as a backup failure.
            const int err = errno;
            if (err == ENAMETOOLONG)
                files.m_Errors.push_back(wfmt(L"'%s' cannot be used as a result file name: %s.", entry.m_FileName,
                                              FromUtf8(std::strerror(err))));
            continue;
        }
        if (S_ISDIR(st.st_mode))
            files.m_Errors.push_back(
                wfmt(L"'%s' is a folder, not a result file; it is left as it is.", entry.m_FileName));
        else if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
            files.m_Errors.push_back(
                wfmt(L"'%s' is not a regular file; it is left as it is.", entry.m_FileName));
    }
    return !files.HasErrors();
}

bool OutputFileSet::NoneExists() const {
    for (const auto& entry : m_Entries) {
        if (!entry.m_HasName) continue;
        if (PresenceOf(entry.m_FileName) != Presence::absent) return false;
    }
    return true;
}

int RenameNoReplace(const std::wstring& from, const std::wstring& to) {
    const fs::path source = ToPath(from), target = ToPath(to);
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the flag: a hard link fails just as well when
    // the target exists.
    if (::link(source.c_str(), target.c_str()) == 0) {
        ::unlink(source.c_str());
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return errno;
    // Neither: test and rename. The savers hold the folder lock meanwhile.
    struct stat st;
    if (::lstat(target.c_str(), &st) == 0) return EEXIST;
    if (errno != ENOENT) return errno;
    return ::rename(source.c_str(), target.c_str()) == 0 ? 0 : errno;
}

namespace {

enum class BackupOutcome { moved, tooMany, failed };

// Tries the backup names in turn; a name somebody else takes meanwhile is
// simply skipped, so two saves can never end on the same backup.
BackupOutcome MoveAsideTo(const std::wstring& name, std::wstring& backup, std::wstring& error) {
    for (int32_t n = 1; n <= MAX_BACKUPS; ++n) {
        const std::wstring candidate = name + wfmt(L"_bk%d", n);
        const int err = RenameNoReplace(name, candidate);
        if (err == EEXIST || err == ENOTEMPTY) continue;
        if (err != 0) {
            error = wfmt(L"Cannot create backup for file '%s' -> %s. Please check folder permissions.", name,
                         candidate);
            return BackupOutcome::failed;
        }
        backup = candidate;
        return BackupOutcome::moved;
    }
    error = wfmt(L"Too many backups for file '%s'", name);
    return BackupOutcome::tooMany;
}

// Moves one file to the first free backup name; records the message of a failure.
BackupOutcome MoveAside(OutputFileSet& files, OutputFileEntry& entry) {
    std::wstring backup, error;
    const BackupOutcome outcome = MoveAsideTo(entry.m_FileName, backup, error);
    if (outcome == BackupOutcome::moved)
        entry.m_BackupName = backup;
    else
        files.m_Errors.push_back(error);
    return outcome;
}

}  // namespace

std::wstring MoveAsideAsBackup(const std::wstring& name, std::wstring& error) {
    std::wstring backup;
    MoveAsideTo(name, backup, error);
    return backup;
}

bool OutputFileSet::BackupFile(OutputFileEntry& entry) {
    const BackupOutcome outcome = MoveAside(*this, entry);
    if (outcome == BackupOutcome::failed) RestoreBackups();
    return outcome == BackupOutcome::moved;
}

bool OutputFileSet::RestoreBackups() {
    for (auto& entry : m_Entries) {
        if (entry.m_BackupName.empty() || PresenceOf(entry.m_BackupName) == Presence::absent) continue;
        // Whatever stands under the name now is not this save's to replace.
        if (RenameNoReplace(entry.m_BackupName, entry.m_FileName) != 0) {
            m_Errors.push_back(wfmt(
                L"Unexpected error while reverting file backup '%s' -> %s. Please check folder permissions.",
                entry.m_BackupName, entry.m_FileName));
            return false;
        }
        entry.m_BackupName.clear();
    }
    return true;
}

bool backup_OutputFiles(OutputFileSet& files) {
    if (files.HasErrors()) return false;
    for (auto& entry : files.m_Entries) {
        if (!entry.m_HasName || PresenceOf(entry.m_FileName) == Presence::absent) continue;
        if (MoveAside(files, entry) != BackupOutcome::moved) {
            files.RestoreBackups();
            return false;
        }
    }
    return true;
}

OutputStreamSet::OutputStreamSet()
    : m_Adjacency(std::make_shared<std::ofstream>()),
      m_Cell(std::make_shared<std::ofstream>()),
      m_Patch(std::make_shared<std::ofstream>()),
      m_Class(std::make_shared<std::ofstream>()),
      m_Land(std::make_shared<std::ofstream>()) {}

bool OutputStreamSet::AllGood() const {
    for (const auto* s : {&m_Adjacency, &m_Cell, &m_Patch, &m_Class, &m_Land})
        if (!*s || !(*s)->good()) return false;
    return true;
}

bool OutputStreamSet::Close() {
    bool ok = true;
    for (auto* s : {&m_Adjacency, &m_Cell, &m_Patch, &m_Class, &m_Land}) {
        if (!*s) continue;
        if ((*s)->is_open()) {
            (*s)->flush();
            if (!(*s)->good()) ok = false;
            (*s)->close();
            if ((*s)->fail()) ok = false;
        } else if (!(*s)->good()) {
            ok = false;
        }
    }
    return ok;
}

OutputStreamSet OpenOutputStreams(const OutputFileSet& files, bool cell, bool patch, bool cls, bool land, bool adj) {
    OutputStreamSet streams;
    streams.m_AdjacencyRequested = adj;
    const bool requested[rflCount] = {cell, patch, cls, land, adj};
    OutputStreamPtr* targets[rflCount] = {&streams.m_Cell, &streams.m_Patch, &streams.m_Class, &streams.m_Land,
                                          &streams.m_Adjacency};
    for (int32_t level = 0; level < rflCount; ++level) {
        if (!requested[level]) continue;
        std::ofstream& stream = **targets[level];
        const OutputFileEntry& entry = files.m_Entries[level];
        if (files.HasErrors() || !entry.m_HasName) {
            stream.setstate(std::ios::failbit);
            continue;
        }
        stream.open(ToPath(entry.m_FileName), std::ios::out | std::ios::trunc | std::ios::binary);
        if (level == rflPatch && stream.is_open()) streams.m_PatchPath = entry.m_FileName;
    }
    return streams;
}

namespace {

// Names of temporary files: hidden, beside the result name, and never a
// result name themselves.
std::atomic<unsigned> g_TempCounter{0};

const size_t MAX_TEMP_LEAF = 64;  // characters of the result name kept in the temporary name

// Creates a new empty file beside |name| that nobody else can have; answers
// its name, or an empty text. With |fd| the file stays open there for
// writing; otherwise it is closed.
std::wstring CreateTempBeside(const std::wstring& name, int* fd_out = nullptr, int* err_out = nullptr) {
    const fs::path target = ToPath(name);
    const std::wstring folder = FromPath(target.parent_path());
    std::wstring leaf = FromPath(target.filename());
    if (leaf.size() > MAX_TEMP_LEAF) leaf.resize(MAX_TEMP_LEAF);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring candidate =
            (folder.empty() ? std::wstring() : folder + L"/") +
            wfmt(L".%s.~%d-%u", leaf, static_cast<int>(::getpid()), g_TempCounter.fetch_add(1));
        const int fd = ::open(ToPath(candidate).c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
        if (fd >= 0) {
            if (fd_out)
                *fd_out = fd;
            else
                ::close(fd);
            return candidate;
        }
        if (errno != EEXIST) break;
    }
    if (err_out) *err_out = errno;
    return std::wstring();
}

// A name that opens the very file behind an open descriptor, whatever has
// become of its name since: a temporary file is never reopened by its name,
// which somebody could have replaced meanwhile (by a link to another file).
std::wstring DescriptorName(int fd) { return wfmt(L"/proc/self/fd/%d", fd); }

// Holds an exclusive lock on a folder while the files of one save are put
// in place, so the five names of a set change together. A file system that
// cannot lock a folder (network file systems lock only files open for
// writing) gets a hidden lock file in the folder instead. Without any lock
// the save goes on all the same: nothing is ever renamed over another file,
// and the saver finds its files again before it reports them.
class FolderLock {
public:
    explicit FolderLock(const fs::path& folder) {
        const fs::path dir = folder.empty() ? fs::path(".") : folder;
        m_Fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_Fd >= 0 && Retry([this]() { return ::flock(m_Fd, LOCK_EX); })) return;
        m_LockFd = ::open((dir / LOCK_FILE_NAME).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (m_LockFd < 0) return;
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        Retry([&whole, this]() { return ::fcntl(m_LockFd, F_SETLKW, &whole); });
    }
    ~FolderLock() {
        // Closing releases the lock.
        if (m_LockFd >= 0) ::close(m_LockFd);
        if (m_Fd >= 0) ::close(m_Fd);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    // Makes the renames done under the lock durable.
    void Sync() const {
        if (m_Fd >= 0) ::fsync(m_Fd);
    }

private:
    template <typename Call>
    static bool Retry(Call call) {
        for (;;) {
            if (call() == 0) return true;
            if (errno != EINTR) return false;
        }
    }

    int m_Fd = -1;
    int m_LockFd = -1;
};

// The identity of a file, to find it again after somebody else moved it.
struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
    bool known = false;
};

FileId IdOf(const std::wstring& name) {
    FileId id;
    struct stat st;
    if (::lstat(ToPath(name).c_str(), &st) == 0) id = FileId{st.st_dev, st.st_ino, true};
    return id;
}

bool SameId(const FileId& a, const FileId& b) { return a.known && b.known && a.dev == b.dev && a.ino == b.ino; }

// Where the file put under |name| stands now: the name itself, or a backup
// name another saver moved it to; empty when it is gone.
std::wstring Locate(const std::wstring& name, const FileId& id) {
    if (SameId(IdOf(name), id)) return name;
    for (int32_t n = 1; n <= MAX_BACKUPS; ++n) {
        const std::wstring candidate = name + wfmt(L"_bk%d", n);
        const FileId there = IdOf(candidate);
        if (!there.known) break;  // backups are numbered without gaps
        if (SameId(there, id)) return candidate;
    }
    return std::wstring();
}

}  // namespace

OutputStreamSet OpenPendingStreams(OutputFileSet& files, bool cell, bool patch, bool cls, bool land, bool adj) {
    OutputStreamSet streams;
    streams.m_AdjacencyRequested = adj;
    const bool requested[rflCount] = {cell, patch, cls, land, adj};
    OutputStreamPtr* targets[rflCount] = {&streams.m_Cell, &streams.m_Patch, &streams.m_Class, &streams.m_Land,
                                          &streams.m_Adjacency};
    for (int32_t level = 0; level < rflCount; ++level) {
        if (!requested[level]) continue;
        std::ofstream& stream = **targets[level];
        OutputFileEntry& entry = files.m_Entries[level];
        if (!files.HasErrors() && entry.m_HasName)
            entry.m_TempName = CreateTempBeside(entry.m_FileName, &entry.m_TempFd, &entry.m_TempErrno);
        if (entry.m_TempName.empty()) {
            stream.setstate(std::ios::failbit);
            continue;
        }
        const std::wstring through = DescriptorName(entry.m_TempFd);
        stream.open(ToPath(through), std::ios::out | std::ios::trunc | std::ios::binary);
        if (level == rflPatch && stream.is_open()) streams.m_PatchPath = through;
    }
    return streams;
}

namespace {

// Why writes into the open file fail: a byte written past its end tells it
// (the file is discarded anyway). 0 when the write goes through.
int WriteFailure(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return errno;
    const char byte = 0;
    if (::pwrite(fd, &byte, 1, st.st_size) == 1) return 0;
    return errno;
}

}  // namespace

bool ClosePendingStreams(OutputFileSet& files, OutputStreamSet& streams) {
    const std::ofstream* const targets[rflCount] = {streams.m_Cell.get(), streams.m_Patch.get(),
                                                    streams.m_Class.get(), streams.m_Land.get(),
                                                    streams.m_Adjacency.get()};
    bool ok = streams.Close();
    // A stream that failed, while writing or while flushing on closing, is no longer good.
    bool failed[rflCount] = {};
    for (int32_t level = 0; level < rflCount; ++level)
        failed[level] = files.m_Entries[level].m_TempFd >= 0 && targets[level] && !targets[level]->good();
    for (int32_t level = 0; level < rflCount; ++level) {
        OutputFileEntry& entry = files.m_Entries[level];
        if (entry.m_HasName && entry.m_TempName.empty() && entry.m_TempErrno != 0)
            files.m_Errors.push_back(wfmt(L"Cannot create the result file '%s': %s.", entry.m_FileName,
                                          FromUtf8(std::strerror(entry.m_TempErrno))));
        if (entry.m_TempFd < 0) continue;
        int err = 0;
        if (::fsync(entry.m_TempFd) != 0 && errno != EINVAL) err = errno;
        if (failed[level] && err == 0) err = WriteFailure(entry.m_TempFd);
        if (failed[level] || err != 0) {
            ok = false;
            files.m_Errors.push_back(err != 0 ? wfmt(L"Cannot write the result file '%s': %s.", entry.m_FileName,
                                                     FromUtf8(std::strerror(err)))
                                              : wfmt(L"Cannot write the result file '%s'.", entry.m_FileName));
        }
        ::close(entry.m_TempFd);
        entry.m_TempFd = -1;
    }
    return ok;
}

void DiscardPendingFiles(OutputFileSet& files) {
    for (auto& entry : files.m_Entries) {
        if (entry.m_TempFd >= 0) {
            ::close(entry.m_TempFd);
            entry.m_TempFd = -1;
        }
        if (entry.m_TempName.empty()) continue;
        std::error_code ec;
        fs::remove(ToPath(entry.m_TempName), ec);
        entry.m_TempName.clear();
    }
}

namespace {
const off_t kWritebackStep = off_t(1) << 20;
// Written data made durable now and then, a step of this many bytes at a
// time: the device then takes a large file in parts while it is written,
// and the sync on closing waits for the last part only.
const off_t kDurableStep = off_t(64) << 20;
}  // namespace

struct PendingWriteback::State {
    struct File {
        int fd;
        // Opened anew, so that a failure its syncs meet is still reported
        // to the sync on closing (each opening sees a write failure once);
        // a duplicate of the descriptor only starts writes.
        bool own;
        off_t durable;
    };
    std::vector<File> files;
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    std::thread thread;
};

PendingWriteback::PendingWriteback(const OutputFileSet& files) {
#if defined(__linux__)
    std::unique_ptr<State> state(new State);
    for (const auto& entry : files.m_Entries) {
        if (entry.m_TempFd < 0) continue;
        const int own = ::open(ToPath(DescriptorName(entry.m_TempFd)).c_str(), O_RDONLY | O_CLOEXEC);
        if (own >= 0) {
            state->files.push_back(State::File{own, true, 0});
            continue;
        }
        const int fd = ::fcntl(entry.m_TempFd, F_DUPFD_CLOEXEC, 0);
        if (fd >= 0) state->files.push_back(State::File{fd, false, 0});
    }
    if (state->files.empty()) return;
    State* st = state.get();
    try {
        st->thread = std::thread([st]() {
            std::unique_lock<std::mutex> lock(st->mutex);
            while (!st->wake.wait_for(lock, std::chrono::milliseconds(10), [st]() { return st->stop; })) {
                // Starts the write of the dirty pages and returns; a failure
                // here is met again, and reported, by the sync on closing.
                // The last megabyte or two are left alone: a page still being
                // filled would make the writer wait for the disk.
                for (State::File& file : st->files) {
                    struct stat info;
                    if (::fstat(file.fd, &info) != 0) continue;
                    const off_t done = (info.st_size / kWritebackStep - 1) * kWritebackStep;
                    if (done > 0) ::sync_file_range(file.fd, 0, done, SYNC_FILE_RANGE_WRITE);
                    if (file.own && done - file.durable >= kDurableStep) {
                        ::fdatasync(file.fd);
                        file.durable = done;
                    }
                }
            }
        });
    } catch (const std::system_error&) {
        for (const State::File& file : st->files) ::close(file.fd);
        return;  // no thread to be had: the sync on closing does it all
    }
    m_State = std::move(state);
#else
    (void)files;
#endif
}

PendingWriteback::~PendingWriteback() {
    if (!m_State) return;
    {
        std::lock_guard<std::mutex> lock(m_State->mutex);
        m_State->stop = true;
    }
    m_State->wake.notify_all();
    m_State->thread.join();
    for (const State::File& file : m_State->files) ::close(file.fd);
}

namespace {

// Gives the file under the entry's name a second name, its first free backup
// name, so that the name keeps it until the new file replaces it. Answers
// false with the errno in |err|; EEXIST when every backup name is taken.
bool LinkAsBackup(OutputFileEntry& entry, int& err) {
    for (int32_t n = 1; n <= MAX_BACKUPS; ++n) {
        const std::wstring candidate = entry.m_FileName + wfmt(L"_bk%d", n);
        if (::link(ToPath(entry.m_FileName).c_str(), ToPath(candidate).c_str()) == 0) {
            entry.m_BackupName = candidate;
            entry.m_BackupLinked = true;
            return true;
        }
        if (errno != EEXIST) {
            err = errno;
            return false;
        }
    }
    err = EEXIST;
    return false;
}

// File systems that keep one name per file answer these to a link.
bool LinksUnsupported(int err) { return err == EPERM || err == EOPNOTSUPP || err == ENOSYS || err == EMLINK; }

}  // namespace

bool PlacePendingFiles(OutputFileSet& files, bool keepEarlier, const std::function<void()>& whilePlaced) {
    if (files.HasErrors()) {
        DiscardPendingFiles(files);
        return false;
    }
    fs::path folder;
    for (const auto& entry : files.m_Entries)
        if (entry.m_HasName) folder = ToPath(entry.m_FileName).parent_path();
    FolderLock lock(folder);

    std::vector<int32_t> placed;
    // Takes back what this save put in place, then brings the earlier files back.
    auto undo = [&]() {
        for (int32_t level : placed) {
            OutputFileEntry& entry = files.m_Entries[level];
            // The earlier file takes its name back in one step.
            if (entry.m_BackupLinked && ::rename(ToPath(entry.m_BackupName).c_str(), ToPath(entry.m_FileName).c_str()) == 0) {
                entry.m_BackupName.clear();
                entry.m_BackupLinked = false;
                continue;
            }
            const std::wstring temp = CreateTempBeside(entry.m_FileName);
            if (!temp.empty() && ::rename(ToPath(entry.m_FileName).c_str(), ToPath(temp).c_str()) == 0)
                entry.m_TempName = temp;
            else if (!temp.empty())
                ::unlink(ToPath(temp).c_str());
        }
        // A second name of a file still under its own name just goes.
        for (auto& entry : files.m_Entries) {
            if (!entry.m_BackupLinked) continue;
            ::unlink(ToPath(entry.m_BackupName).c_str());
            entry.m_BackupName.clear();
            entry.m_BackupLinked = false;
        }
        files.RestoreBackups();
        DiscardPendingFiles(files);
        return false;
    };

    if (!CheckResultNames(files)) return undo();
    FileId ids[rflCount];
    for (int32_t level = 0; level < rflCount; ++level) {
        OutputFileEntry& entry = files.m_Entries[level];
        if (entry.m_TempName.empty()) continue;
        ids[level] = IdOf(entry.m_TempName);
        int err = 0;
        if (PresenceOf(entry.m_FileName) != Presence::absent && !LinkAsBackup(entry, err)) {
            if (err == EEXIST) {
                files.m_Errors.push_back(wfmt(L"Too many backups for file '%s'", entry.m_FileName));
                return undo();
            }
            // No second name to be had: the earlier file is moved aside first.
            if (!LinksUnsupported(err) || MoveAside(files, entry) != BackupOutcome::moved) {
                if (!LinksUnsupported(err))
                    files.m_Errors.push_back(wfmt(L"Cannot create backup for file '%s': %s.", entry.m_FileName,
                                                  FromUtf8(std::strerror(err))));
                return undo();
            }
        }
        // Replaces the earlier file, which is kept under its backup name.
        const int moved = entry.m_BackupLinked
                              ? (::rename(ToPath(entry.m_TempName).c_str(), ToPath(entry.m_FileName).c_str()) == 0
                                     ? 0
                                     : errno)
                              : RenameNoReplace(entry.m_TempName, entry.m_FileName);
        if (moved != 0) {
            files.m_Errors.push_back(wfmt(L"Cannot put the result file '%s' in place: %s.", entry.m_FileName,
                                          FromUtf8(std::strerror(moved))));
            files.m_Errors.push_back(OUTPUT_FILES_ERROR);
            if (entry.m_BackupLinked) {
                ::unlink(ToPath(entry.m_BackupName).c_str());
                entry.m_BackupName.clear();
                entry.m_BackupLinked = false;
            }
            return undo();
        }
        entry.m_TempName.clear();
        placed.push_back(level);
    }
    // The names this save did not write: an earlier file there belongs to the
    // earlier set, and goes to its backup beside the others.
    if (keepEarlier) {
        for (auto& entry : files.m_Entries) {
            if (!entry.m_HasName || !entry.m_BackupName.empty()) continue;
            if (std::find(placed.begin(), placed.end(), &entry - files.m_Entries) != placed.end()) continue;
            if (PresenceOf(entry.m_FileName) == Presence::absent) continue;
            if (MoveAside(files, entry) != BackupOutcome::moved) return undo();
        }
    }
    if (!keepEarlier) {
        // The earlier files were to be replaced: they go once the new ones stand.
        for (auto& entry : files.m_Entries) {
            if (entry.m_BackupName.empty()) continue;
            std::error_code ec;
            fs::remove(ToPath(entry.m_BackupName), ec);
            entry.m_BackupName.clear();
            entry.m_BackupLinked = false;
        }
    }
    lock.Sync();
    // Under the lock every file is still where it was put; unlocked, another
    // save may have moved one aside meanwhile.
    for (int32_t level : placed) {
        OutputFileEntry& entry = files.m_Entries[level];
        entry.m_Written = true;
        entry.m_SavedAs = Locate(entry.m_FileName, ids[level]);
    }
    if (whilePlaced) whilePlaced();
    return true;
}

bool CheckResultFolderWritable(OutputFileSet& files) {
    for (const auto& entry : files.m_Entries) {
        if (!entry.m_HasName) continue;
        int err = 0;
        const std::wstring probe = CreateTempBeside(entry.m_FileName, nullptr, &err);
        if (!probe.empty()) {
            ::unlink(ToPath(probe).c_str());
            return true;
        }
        files.m_Errors.push_back(wfmt(L"'%s' cannot be written: %s.",
                                      FromPath(ToPath(entry.m_FileName).parent_path()), FromUtf8(std::strerror(err))));
        return false;
    }
    return !files.HasErrors();
}

void WriteResultText(std::ofstream& stream, const std::wstring& text) {
    if (!stream.is_open() || !stream.good()) return;
    const std::string bytes = ToUtf8(text);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace vlm
