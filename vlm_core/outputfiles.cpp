// The result text files of a run: their names, their backups, and the files
// of one save written in a private folder and put in place together.
#include "outputfiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "fdchores.h"
#include "parallel.h"
#include "pathwalk.h"
#include "privatefolder.h"
#include "publish.h"
#include "textconv.h"

namespace fs = std::filesystem;

namespace vlm {

const wchar_t* const RESULT_FILE_SUFFIXES[rflCount] = {L"cell", L"patch", L"class", L"land", L"adj"};

const wchar_t* const OUTPUT_FILES_ERROR = L"Error(s) encountered while trying to create output files.";

namespace {

const int32_t MAX_BACKUPS = 1000;

const char* const LOCK_FILE_NAME = ".vlm-results.lock";

enum class Presence { absent, present, unknown };

// Whether something (a file, a folder, a link) stands under |leaf| in the folder |fd|.
Presence PresenceAt(int fd, const std::string& leaf) {
    struct stat st;
    if (fd >= 0 && ::fstatat(fd, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return Presence::present;
    return fd >= 0 && errno == ENOENT ? Presence::absent : Presence::unknown;
}

int FolderOf(const OutputFileSet& files) { return files.m_Folder ? files.m_Folder->FolderFd() : -1; }

Presence PresenceOf(const OutputFileSet& files, const OutputFileEntry& entry) {
    return PresenceAt(FolderOf(files), entry.m_Leaf);
}

// The leaf of the backup name |backup| of |entry|.
std::string KeptLeaf(const OutputFileEntry& entry, const std::wstring& backup) {
    return entry.m_Leaf + ToPath(backup.substr(entry.m_FileName.size())).native();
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

// Takes the walk of the folder the results go to (|ok|, |err| and |refusal|
// as the walk left them): every later step reaches the names through it. A
// link on its way that another user may have put there refuses the set (its
// names are dropped), so that no result lands in a folder somebody else
// pointed to.
void TakeResultFolder(OutputFileSet& files, const std::shared_ptr<CWalkedName>& walked, bool ok, int err,
                      const fs::path& folder, const std::wstring& refusal) {
    for (auto& entry : files.m_Entries)
        if (entry.m_HasName) entry.m_Leaf = ToPath(entry.m_FileName).filename().native();
    if (ok) {
        files.m_Folder = walked;
        return;
    }
    // Any other failure is told by the step that cannot go on without the folder.
    files.m_FolderErrno = err != 0 ? err : ENOENT;
    if (err != EPERM) return;
    files.m_Errors.push_back(wfmt(L"Cannot save the results in '%s': %s.", FromPath(folder), refusal));
    for (auto& entry : files.m_Entries) {
        entry.m_HasName = false;
        entry.m_FileName.clear();
    }
}

// Walks |folder| for the results, once; false (errno set) when it failed.
bool WalkFolderOf(const fs::path& folder, std::shared_ptr<CWalkedName>& walked, std::wstring& refusal) {
    walked = std::make_shared<CWalkedName>();
    return WalkName(folder.empty() ? fs::path(".") : folder, WalkFor::Folder, *walked, refusal);
}

void WalkResultFolder(OutputFileSet& files, const fs::path& folder) {
    std::shared_ptr<CWalkedName> walked;
    std::wstring refusal;
    const bool ok = WalkFolderOf(folder, walked, refusal);
    TakeResultFolder(files, walked, ok, errno, folder, refusal);
}

// Whether a walk of a folder that failed with |err| still found one at the
// name: a link refused on the way, or a folder that may not be entered.
// Anything else (nothing there, a file, a name too long) is no folder.
bool FolderThere(int err) { return err == EPERM || err == EACCES; }

// A set made by hand, not by make_OutputFiles, has its folder walked when
// first used: the folder of its first name.
void WalkOnce(OutputFileSet& files) {
    if (files.m_Folder || files.m_FolderErrno != 0) return;
    for (const auto& entry : files.m_Entries) {
        if (!entry.m_HasName) continue;
        WalkResultFolder(files, ToPath(entry.m_FileName).parent_path());
        return;
    }
}

}  // namespace

std::wstring OutputFileSet::WrittenBase() const {
    const OutputFileEntry& first = m_Entries[0];
    if (!first.m_HasName) return std::wstring();
    const size_t suffix = std::wstring(RESULT_FILE_SUFFIXES[0]).size() + 1;
    return first.m_FileName.substr(0, first.m_FileName.size() - suffix);
}

OutputFileSet make_OutputFiles(const std::wstring& path, const std::wstring& folderStem) {
    OutputFileSet files;
    // A path that names a folder (ending with a separator, or walking to
    // one) stands for that folder; the walk that tells it is the one the
    // results are saved through, so the name is never looked up again.
    if (!path.empty()) {
        std::wstring folder = path;
        while (folder.size() > 1 && folder.back() == L'/') folder.pop_back();
        std::shared_ptr<CWalkedName> walked;
        std::wstring refusal;
        const bool ok = WalkFolderOf(ToPath(folder), walked, refusal);
        const int err = errno;
        const bool slash = path.back() == L'/';
        if (!ok && !FolderThere(err) && slash) {
            files.m_BasePath = folder;
            files.m_Errors.push_back(wfmt(L"'%s' must be an existing folder.", folder));
            return files;
        }
        if (ok || FolderThere(err)) {
            // The stem is a file name of its own: its dots stay.
            files.m_InFolder = true;
            files.m_BasePath = (folder == L"/" ? std::wstring() : folder) + L"/" + folderStem;
            for (int32_t level = 0; level < rflCount; ++level) {
                files.m_Entries[level].m_FileName = files.m_BasePath + L"." + RESULT_FILE_SUFFIXES[level];
                files.m_Entries[level].m_HasName = true;
            }
            TakeResultFolder(files, walked, ok, err, ToPath(folder), refusal);
            return files;
        }
    }

    // Otherwise the path is a base name in the folder its parent walks to.
    files.m_BasePath = StripResultSuffix(path);
    const fs::path parent = ToPath(files.m_BasePath).parent_path();
    std::shared_ptr<CWalkedName> walked;
    std::wstring refusal;
    const bool ok = !parent.empty() && WalkFolderOf(parent, walked, refusal);
    const int err = parent.empty() ? ENOENT : errno;
    // A parent that is there but no folder is told by the step that cannot use it.
    if (!ok && err == ENOENT) {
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
    TakeResultFolder(files, walked, ok, err, parent, refusal);
    return files;
}

namespace {

// The backup name the earlier file under |leaf| of the folder |fd| would take
// now: the first one nothing stands under.
std::string FirstFreeBackupLeaf(int fd, const std::string& leaf) {
    for (int n = 1;; ++n) {
        const std::string candidate = BackupLeaf(leaf, n);
        struct stat st;
        if (candidate.size() > NAME_MAX || ::fstatat(fd, candidate.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return candidate;
    }
}

}  // namespace

bool CheckResultNames(OutputFileSet& files) {
    WalkOnce(files);
    int backupTold = 0;
    for (const auto& entry : files.m_Entries) {
        // Without a folder there is nothing to look at: the writing says why.
        if (!entry.m_HasName || !files.m_Folder) continue;
        struct stat st;
        if (::fstatat(FolderOf(files), entry.m_Leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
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
        else if (const std::string backup = FirstFreeBackupLeaf(FolderOf(files), entry.m_Leaf);
                 backup.size() > NAME_MAX && !backupTold++)
            // The earlier file is kept under its first free backup name, which
            // must fit a name; the first one that does not is said, as the
            // others share its base.
            files.m_Errors.push_back(
                wfmt(L"Cannot save '%s': the earlier file's backup name '%s' is longer than a file name can be.",
                     entry.m_FileName, FromPath(ToPath(entry.m_FileName).parent_path() / backup)));
    }
    return !files.HasErrors();
}

bool OutputFileSet::NoneExists() const {
    for (const auto& entry : m_Entries) {
        if (!entry.m_HasName) continue;
        if (PresenceOf(*this, entry) != Presence::absent) return false;
    }
    return true;
}

namespace {

enum class BackupOutcome { moved, tooMany, failed };

// Tries the backup names of |leaf| in the folder |fd| (shown as |name|) in
// turn; a name somebody else takes meanwhile is simply skipped, so two saves
// can never end on the same backup.
BackupOutcome MoveAsideTo(int fd, const std::string& leaf, const std::wstring& name, std::wstring& backup,
                          std::wstring& error) {
    for (int32_t n = 1; n <= MAX_BACKUPS; ++n) {
        const std::wstring candidate = name + FromUtf8(BackupLeaf(std::string(), n));
        const int err = fd < 0 ? EBADF : RenameNoReplaceAt(fd, leaf, fd, BackupLeaf(leaf, n));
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
    const BackupOutcome outcome = MoveAsideTo(FolderOf(files), entry.m_Leaf, entry.m_FileName, backup, error);
    if (outcome == BackupOutcome::moved)
        entry.m_BackupName = backup;
    else
        files.m_Errors.push_back(error);
    return outcome;
}

}  // namespace

bool OutputFileSet::BackupFile(OutputFileEntry& entry) {
    const BackupOutcome outcome = MoveAside(*this, entry);
    if (outcome == BackupOutcome::failed) RestoreBackups();
    return outcome == BackupOutcome::moved;
}

bool OutputFileSet::RestoreBackups() {
    for (auto& entry : m_Entries) {
        if (entry.m_BackupName.empty()) continue;
        const std::string kept = KeptLeaf(entry, entry.m_BackupName);
        if (PresenceAt(FolderOf(*this), kept) == Presence::absent) continue;
        // Whatever stands under the name now is not this save's to replace.
        if (RenameNoReplaceAt(FolderOf(*this), kept, FolderOf(*this), entry.m_Leaf) != 0) {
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
    WalkOnce(files);
    for (auto& entry : files.m_Entries) {
        if (!entry.m_HasName || PresenceOf(files, entry) == Presence::absent) continue;
        if (MoveAside(files, entry) != BackupOutcome::moved) {
            files.RestoreBackups();
            return false;
        }
    }
    return true;
}

namespace {

// A name that opens the very file behind an open descriptor, whatever has
// become of its name since: a file being written is never reopened by its
// name, which somebody could have replaced meanwhile (by a link to another file).
std::wstring DescriptorName(int fd) { return wfmt(L"/proc/self/fd/%d", fd); }

}  // namespace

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

OutputStreamSet OpenOutputStreams(const OutputFileSet& given, bool cell, bool patch, bool cls, bool land, bool adj) {
    OutputFileSet files = given;
    WalkOnce(files);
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
        // Through a descriptor of the file itself: a link at the name is never followed.
        const int fd = ::openat(FolderOf(files), entry.m_Leaf.c_str(),
                                O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            stream.setstate(std::ios::failbit);
            continue;
        }
        auto file = std::make_shared<CFd>(fd);
        const std::wstring through = DescriptorName(fd);
        stream.open(ToPath(through), std::ios::out | std::ios::trunc | std::ios::binary);
        // The patch file is opened again later to append to it: by its
        // descriptor, never by a name somebody could have replaced meanwhile.
        if (level == rflPatch && stream.is_open()) {
            streams.m_PatchPath = through;
            streams.m_PatchFile = file;
        }
    }
    return streams;
}

namespace {

// Names of the probe files that tell whether the folder can be written:
// hidden, and never a result name themselves.
std::atomic<unsigned> g_TempCounter{0};

const size_t MAX_TEMP_LEAF = 64;  // bytes of the result name kept in a hidden name

std::string Shortened(const std::string& leaf) { return leaf.size() > MAX_TEMP_LEAF ? leaf.substr(0, MAX_TEMP_LEAF) : leaf; }

// How long a save waits for another one into the same folder: a save puts
// its few files in place in a moment, so a lock held longer is another
// program's, and waiting for it would stop the run for as long as it likes.
const std::chrono::milliseconds LOCK_WAIT(5000);
const std::chrono::milliseconds LOCK_POLL(20);

// Holds an exclusive lock on a folder while the files of one save are put
// in place, so the five names of a set change together. A file system that
// cannot lock a folder (network file systems lock only files open for
// writing) gets a hidden lock file in the folder instead. Without any lock
// the save goes on all the same: nothing is ever renamed over another file,
// and the saver finds its files again before it reports them. A lock still
// held by somebody else after a bounded wait makes Busy() true.
class FolderLock {
public:
    explicit FolderLock(int folder) {
        if (folder < 0) return;
        // An opening of its own: a lock on a shared one would outlive this.
        m_Fd.Reset(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (m_Fd.Valid()) {
            const int err = Poll([this]() { return ::flock(m_Fd.Get(), LOCK_EX | LOCK_NB); });
            if (err == 0) return;
            if (Held(err)) {
                m_Busy = true;
                return;
            }
        }
        m_LockFd.Reset(::openat(folder, LOCK_FILE_NAME, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666));
        if (!m_LockFd.Valid()) return;
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        m_Busy = Held(Poll([&whole, this]() { return ::fcntl(m_LockFd.Get(), F_SETLK, &whole); }));
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    // True when another program held the folder's lock all the wait long.
    bool Busy() const { return m_Busy; }
    // Makes the renames done under the lock durable.
    void Sync() const {
        if (m_Fd.Valid()) ::fsync(m_Fd.Get());
    }

private:
    static bool Held(int err) { return err == EWOULDBLOCK || err == EAGAIN || err == EACCES; }

    // Tries |call| until it takes the lock or the wait is over; 0 or the errno.
    template <typename Call>
    static int Poll(Call call) {
        const auto until = std::chrono::steady_clock::now() + LOCK_WAIT;
        for (;;) {
            if (call() == 0) return 0;
            const int err = errno;
            if (err == EINTR) continue;
            if (!Held(err) || std::chrono::steady_clock::now() >= until) return err;
            std::this_thread::sleep_for(LOCK_POLL);
        }
    }

    // Closing releases the lock.
    CFd m_Fd;
    CFd m_LockFd;
    bool m_Busy = false;
};

// The identity of a file, to find it again after somebody else moved it.
struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
    bool known = false;
};

FileId IdAt(int fd, const std::string& leaf) {
    FileId id;
    struct stat st;
    if (fd >= 0 && ::fstatat(fd, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) id = FileId{st.st_dev, st.st_ino, true};
    return id;
}

bool SameId(const FileId& a, const FileId& b) { return a.known && b.known && a.dev == b.dev && a.ino == b.ino; }

// Where the file put under the entry's name stands now: the name itself, or
// a backup name another saver moved it to; empty when it is gone.
std::wstring Locate(int fd, const OutputFileEntry& entry, const FileId& id) {
    if (SameId(IdAt(fd, entry.m_Leaf), id)) return entry.m_FileName;
    for (int32_t n = 1; n <= MAX_BACKUPS; ++n) {
        const FileId there = IdAt(fd, BackupLeaf(entry.m_Leaf, n));
        if (!there.known) break;  // backups are numbered without gaps
        if (SameId(there, id)) return entry.m_FileName + FromUtf8(BackupLeaf(std::string(), n));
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
    // The files are written where nobody else can put anything, a folder of
    // the save's own made in the walked folder, and reached by descriptor.
    WalkOnce(files);
    int work = -1, workErr = files.m_FolderErrno;
    if (!files.HasErrors() && files.m_Folder) {
        if (!files.m_Work)
            files.m_Work = std::make_shared<CPrivateFolder>(
                *files.m_Folder, ".~" + Shortened(ToPath(files.m_BasePath).filename().native()) + ".");
        work = files.m_Work->Fd();
        workErr = files.m_Work->Error();
    }
    for (int32_t level = 0; level < rflCount; ++level) {
        if (!requested[level]) continue;
        std::ofstream& stream = **targets[level];
        OutputFileEntry& entry = files.m_Entries[level];
        if (!files.HasErrors() && entry.m_HasName) {
            const int fd = work < 0 ? -1 : files.m_Work->CreateFile(entry.m_Leaf);
            if (fd >= 0) {
                entry.m_TempFd = fd;
                entry.m_TempName = FromPath(files.m_Work->Path() / entry.m_Leaf);
            } else {
                entry.m_TempErrno = work < 0 ? (workErr != 0 ? workErr : EBADF) : errno;
            }
        }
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
        // A working folder given up is told in the program's words, not as the system's "stale" handle.
        const bool moved = files.m_Work && files.m_Work->Error() == ESTALE && entry.m_TempErrno == ESTALE;
        if (entry.m_HasName && entry.m_TempName.empty() && entry.m_TempErrno != 0)
            files.m_Errors.push_back(wfmt(L"Cannot create the result file '%s': %s.", entry.m_FileName,
                                          moved ? files.m_Work->MovedText()
                                                : FromUtf8(std::strerror(entry.m_TempErrno))));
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
        if (files.m_Work && files.m_Work->IsMade()) ::unlinkat(files.m_Work->Fd(), entry.m_Leaf.c_str(), 0);
        entry.m_TempName.clear();
    }
    // The private folder goes with whatever is left in it.
    files.m_Work.reset();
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
    CSideThread thread;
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
        st->thread = CSideThread([st]() {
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

bool PlacePendingFiles(OutputFileSet& files, bool keepEarlier, const std::function<void()>& whilePlaced) {
    if (files.HasErrors()) {
        DiscardPendingFiles(files);
        return false;
    }
    const int folder = FolderOf(files);
    FolderLock lock(folder);
    if (lock.Busy()) {
        files.m_Errors.push_back(wfmt(L"Cannot save the results in '%s': the folder is locked by another program; "
                                      L"nothing is changed there.",
                                      FromPath(files.m_Folder->FolderShown())));
        DiscardPendingFiles(files);
        return false;
    }

    std::vector<int32_t> placed;
    // Takes back what this save put in place, then brings the earlier files back.
    auto undo = [&]() {
        for (int32_t level : placed) {
            OutputFileEntry& entry = files.m_Entries[level];
            if (!entry.m_BackupName.empty()) {
                // The earlier file, kept under its backup name, takes its name back in one step.
                if (::renameat(folder, KeptLeaf(entry, entry.m_BackupName).c_str(), folder, entry.m_Leaf.c_str()) ==
                    0)
                    entry.m_BackupName.clear();
                continue;
            }
            // A name that was free: the new file goes back into the private folder.
            if (RenameNoReplaceAt(folder, entry.m_Leaf, files.m_Work->Fd(), entry.m_Leaf) == 0)
                entry.m_TempName = FromPath(files.m_Work->Path() / entry.m_Leaf);
        }
        files.RestoreBackups();
        DiscardPendingFiles(files);
        return false;
    };

    if (!CheckResultNames(files)) return undo();
    // Each file takes the publishing road: the earlier file keeps a second
    // name, its first free backup name, and the new file replaces it in one step.
    PublishRule rule;
    rule.refuseForeign = false;
    rule.keepEarlierAsBackup = true;
    FileId ids[rflCount];
    for (int32_t level = 0; level < rflCount; ++level) {
        OutputFileEntry& entry = files.m_Entries[level];
        if (entry.m_TempName.empty()) continue;
        ids[level] = IdAt(files.m_Work->Fd(), entry.m_Leaf);
        const bool earlier = PresenceOf(files, entry) != Presence::absent;
        std::wstring backup, error;
        const int err =
            PublishFrom(*files.m_Work, entry.m_Leaf, entry.m_Leaf, ToPath(entry.m_FileName), rule, backup, error);
        if (err != 0) {
            if (err == EEXIST && earlier) {
                files.m_Errors.push_back(wfmt(L"Too many backups for file '%s'", entry.m_FileName));
            } else {
                files.m_Errors.push_back(err == ESTALE ? error
                                                       : wfmt(L"Cannot put the result file '%s' in place: %s.",
                                                              entry.m_FileName, FromUtf8(std::strerror(err))));
                files.m_Errors.push_back(OUTPUT_FILES_ERROR);
            }
            return undo();
        }
        entry.m_BackupName = backup;
        entry.m_TempName.clear();
        placed.push_back(level);
    }
    // The names this save did not write: an earlier file there belongs to the
    // earlier set, and goes to its backup beside the others.
    if (keepEarlier) {
        for (auto& entry : files.m_Entries) {
            if (!entry.m_HasName || !entry.m_BackupName.empty()) continue;
            if (std::find(placed.begin(), placed.end(), &entry - files.m_Entries) != placed.end()) continue;
            if (PresenceOf(files, entry) == Presence::absent) continue;
            if (MoveAside(files, entry) != BackupOutcome::moved) return undo();
        }
    }
    if (!keepEarlier) {
        // The earlier files were to be replaced: they go once the new ones stand.
        for (auto& entry : files.m_Entries) {
            if (entry.m_BackupName.empty()) continue;
            ::unlinkat(folder, KeptLeaf(entry, entry.m_BackupName).c_str(), 0);
            entry.m_BackupName.clear();
        }
    }
    lock.Sync();
    files.m_Work.reset();
    // Under the lock every file is still where it was put; unlocked, another
    // save may have moved one aside meanwhile.
    for (int32_t level : placed) {
        OutputFileEntry& entry = files.m_Entries[level];
        entry.m_Written = true;
        entry.m_SavedAs = Locate(folder, entry, ids[level]);
    }
    if (whilePlaced) whilePlaced();
    return true;
}

bool CheckResultFolderWritable(OutputFileSet& files) {
    WalkOnce(files);
    for (const auto& entry : files.m_Entries) {
        if (!entry.m_HasName) continue;
        const int folder = FolderOf(files);
        int err = files.m_FolderErrno != 0 ? files.m_FolderErrno : EBADF;
        for (int attempt = 0; folder >= 0 && attempt < 100; ++attempt) {
            const std::string probe = "." + Shortened(entry.m_Leaf) + ".~" + std::to_string(::getpid()) + "-" +
                                      std::to_string(g_TempCounter.fetch_add(1));
            const int fd = ::openat(folder, probe.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd >= 0) {
                ::close(fd);
                ::unlinkat(folder, probe.c_str(), 0);
                return true;
            }
            err = errno;
            if (err != EEXIST) break;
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
