// The private folder beside an output (see privatefolder.h).
#include "privatefolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "fdchores.h"
#include "textconv.h"

namespace vlm {

namespace {
// Bytes of the target's leaf kept in the folder's name: a long leaf must
// not make the name too long for the file system.
const size_t MAX_LEAF_BYTES = 64;
// Names tried before the folder is given up, as mkdtemp does.
const int MAX_TRIES = 100;

std::string RandomSuffix() {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static thread_local std::mt19937_64 engine{std::random_device{}() ^
                                               (static_cast<uint64_t>(::getpid()) << 32)};
    std::string suffix(6, 'X');
    for (char& c : suffix) c = kChars[engine() % (sizeof kChars - 1)];
    return suffix;
}

// Removes every entry in the folder open as |fd|, never following a link.
void RemoveAllIn(int fd) {
    std::vector<std::string> names;
    ListFolder(fd, names);
    for (const std::string& name : names) {
        if (::unlinkat(fd, name.c_str(), 0) == 0 || errno != EISDIR) continue;
        const CFd sub(::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!sub.Valid()) continue;
        RemoveAllIn(sub.Get());
        ::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
    }
}

// Removes the access and default access lists of the file open as |fd|;
// 0, or the errno when one stays. None there, or none on that disk, is fine.
int RemoveAccessLists(int fd) {
    for (const char* list : {"system.posix_acl_access", "system.posix_acl_default"}) {
        if (::fremovexattr(fd, list) == 0) continue;
        const int err = errno;
        // A disk may refuse the removal of what it does not have.
        if (err != ENODATA && err != ENOTSUP && err != EOPNOTSUPP && ::fgetxattr(fd, list, nullptr, 0) >= 0) return err;
    }
    return 0;
}

// A folder's mode and both its access lists as they stand, to put back whole
// on a folder given up once it was changed.
struct Rights {
    mode_t mode = 0;
    struct List {
        const char* name;
        bool present = false;
        std::string bytes;
    };
    List lists[2] = {{"system.posix_acl_access", false, {}}, {"system.posix_acl_default", false, {}}};
};

Rights RightsOf(int fd, const struct stat& st) {
    Rights rights;
    rights.mode = st.st_mode & 07777;
    for (Rights::List& list : rights.lists) {
        const ssize_t size = ::fgetxattr(fd, list.name, nullptr, 0);
        if (size < 0) continue;
        list.bytes.resize(static_cast<size_t>(size));
        const ssize_t got = ::fgetxattr(fd, list.name, list.bytes.data(), list.bytes.size());
        list.present = got >= 0;
        list.bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    }
    return rights;
}

// The mode first: setting the access list then sets the group's bits of the
// mode to the list's mask, as they were.
void PutBack(int fd, const Rights& rights) {
    ::fchmod(fd, rights.mode);
    for (const Rights::List& list : rights.lists)
        if (list.present) ::fsetxattr(fd, list.name, list.bytes.data(), list.bytes.size(), 0);
}

// True when the folder open as |fd| holds nothing.
bool IsEmpty(int fd) {
    std::vector<std::string> names;
    return ListFolder(fd, names) && names.empty();
}

std::string PrivateName(const std::string& leaf) {
    return ".~" + (leaf.size() > MAX_LEAF_BYTES ? leaf.substr(0, MAX_LEAF_BYTES) : leaf) + ".";
}

// Whether |name| is one this program gives its private folders:
// ".~<leaf>.XXXXXX" (the X's random letters and digits) or a moving window's
// ".<input>_mw<n>.~part".
bool IsPrivateName(const std::string& name) {
    const size_t size = name.size();
    if (size > 9 && name.compare(0, 2, ".~") == 0 && name[size - 7] == '.') {
        bool random = true;
        for (size_t i = size - 6; i < size; ++i) random = random && std::isalnum(static_cast<unsigned char>(name[i]));
        if (random) return true;
    }
    const std::string part = ".~part";
    if (size <= part.size() + 4 || name[0] != '.' || name.compare(size - part.size(), part.size(), part) != 0)
        return false;
    size_t digits = size - part.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1]))) --digits;
    return digits < size - part.size() && digits > 4 && name[digits - 3] == '_' &&
           std::tolower(static_cast<unsigned char>(name[digits - 2])) == 'm' &&
           std::tolower(static_cast<unsigned char>(name[digits - 1])) == 'w';
}

// Where the lock of the private folder |name| stands in its parent: a byte
// picked by the name (FNV-1a), the same in every run, so that a run knows
// another's folder by its name alone. Two names on one byte only keep a
// dead folder a while longer.
off_t LockOffset(const std::string& name) {
    uint64_t hash = 14695981039346656037ULL;
    for (const unsigned char c : name) hash = (hash ^ c) * 1099511628211ULL;
    return static_cast<off_t>(hash & ((uint64_t(1) << 62) - 1));
}

using FolderKey = std::pair<dev_t, ino_t>;

}  // namespace

// A folder private folders are made in, open once for the process however
// many of them wait there: the descriptor that reaches them again when their
// outputs are placed, and the opening on which their locks stand (shared
// read locks: a folder's lock is held by every folder of the process under
// that byte).
struct CPrivateFolder::Parent {
    CFd fd;
    std::mutex lock;
    std::map<off_t, int> held;

    // Holds the lock at |at| for one more folder; false when the disk takes none.
    bool Hold(off_t at) {
        const std::lock_guard<std::mutex> guard(lock);
        int& count = held[at];
        if (count == 0 && !LockRange(fd.Get(), F_RDLCK, at, 1)) {
            held.erase(at);
            return false;
        }
        ++count;
        return true;
    }
    void Let(off_t at) {
        const std::lock_guard<std::mutex> guard(lock);
        const auto it = held.find(at);
        if (it == held.end() || --it->second > 0) return;
        LockRange(fd.Get(), F_UNLCK, at, 1);
        held.erase(it);
    }
};

namespace {

std::mutex g_FoldersLock;
// The folders a run makes private folders in (few), with their opening and
// whether the run swept them yet. Room for them is taken at start-up: an
// entry a layer adds would otherwise lie among the layer's blocks on the
// heap and, kept to the end of the run, hold the heap above it.
struct KnownFolder {
    FolderKey key;
    std::weak_ptr<CPrivateFolder::Parent> parent;
    bool swept = false;
};
constexpr size_t kKnownFolders = 64;
std::vector<KnownFolder> g_Folders = [] {
    std::vector<KnownFolder> folders;
    folders.reserve(kKnownFolders);
    return folders;
}();

// The one opening of the folder open as |fd| for this process; null (errno
// set) when it cannot be had. The first private folder made there in a run
// sweeps it first.
std::shared_ptr<CPrivateFolder::Parent> ParentOf(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return nullptr;
    const FolderKey key{st.st_dev, st.st_ino};
    std::shared_ptr<CPrivateFolder::Parent> parent;
    bool sweep = false;
    {
        const std::lock_guard<std::mutex> guard(g_FoldersLock);
        auto known = std::find_if(g_Folders.begin(), g_Folders.end(),
                                  [&key](const KnownFolder& folder) { return folder.key == key; });
        if (known == g_Folders.end()) known = g_Folders.insert(g_Folders.end(), KnownFolder{key, {}, false});
        parent = known->parent.lock();
        sweep = !known->swept;
        known->swept = true;
        if (!parent) {
            parent = std::make_shared<CPrivateFolder::Parent>();
            // An opening of its own, on which nothing but these locks stands;
            // a walk that could only reach the folder lends its descriptor.
            parent->fd.Reset(::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (!parent->fd.Valid()) parent->fd.Reset(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
            if (!parent->fd.Valid()) return nullptr;
            known->parent = parent;
        }
    }
    if (sweep) SweepLeftFolders(parent->fd.Get());
    return parent;
}

}  // namespace

void NewSweepRound() {
    const std::lock_guard<std::mutex> guard(g_FoldersLock);
    g_Folders.erase(std::remove_if(g_Folders.begin(), g_Folders.end(),
                                   [](const KnownFolder& folder) { return folder.parent.expired(); }),
                    g_Folders.end());
    for (KnownFolder& folder : g_Folders) folder.swept = false;
}

void SweepLeftFolders(int folder) {
    // Locks are asked through an opening of the sweep's own: one opening
    // never sees its own locks, and those of this very run count too.
    const CFd asking(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::vector<std::string> names;
    if (!asking.Valid() || !ListFolder(folder, names)) return;
    for (const std::string& name : names) {
        if (!IsPrivateName(name)) continue;
        const CFd left(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st;
        if (!left.Valid() || ::fstat(left.Get(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        // Asked once the folder is open: a live run takes its lock before it
        // makes the folder and lets it go only once the folder is gone, so
        // the folder opened is either dead or seen locked here.
        const int held = RangeLockHeld(asking.Get(), F_WRLCK, LockOffset(name), 1);
        if (held < 0) return;
        if (held > 0) continue;
        RemoveAllIn(left.Get());
        struct stat named;
        if (::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == st.st_dev &&
            named.st_ino == st.st_ino)
            ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
    }
}

CPrivateFolder::CPrivateFolder(const CWalkedName& target) : m_Leaf(target.Leaf()) {
    Open(target.FolderFd(), target.FolderShown(), PrivateName(target.Leaf()));
}

CPrivateFolder::CPrivateFolder(const CWalkedName& folder, const std::filesystem::path& name) {
    Open(folder.FolderFd(), folder.FolderShown(), name.native());
}

int CPrivateFolder::ParentFd() const { return m_Parent ? m_Parent->fd.Get() : -1; }

void CPrivateFolder::Open(int parent, const std::filesystem::path& folder, const std::string& name) {
    m_Parent = ParentOf(parent);
    if (!m_Parent) {
        m_Error = errno;
        return;
    }
    const int made_in = m_Parent->fd.Get();
    // A name ending in "." takes a random suffix, tried anew while taken.
    // The name's lock is taken before the folder is made, and kept while it
    // stands: no sweep ever sees it unlocked.
    const bool random = !name.empty() && name.back() == '.';
    std::string made;
    for (int attempt = 0;; ++attempt) {
        made = random ? name + RandomSuffix() : name;
        const off_t at = LockOffset(made);
        m_LockAt = m_Parent->Hold(at) ? at : -1;
        if (::mkdirat(made_in, made.c_str(), 0700) == 0) break;
        const int why = errno;
        if (m_LockAt >= 0) m_Parent->Let(m_LockAt);
        m_LockAt = -1;
        if (why != EEXIST || !random || attempt + 1 >= MAX_TRIES) {
            m_Error = why;
            return;
        }
    }
    m_Name = made;
    m_Path = folder.empty() || folder == "." ? std::filesystem::path(made) : folder / made;
    // Opened once, at once; what stands under the name from here on does not
    // matter. The folder is known by what it is, the same file as the name
    // holds in its parent: the mode and owner a file system shows may be
    // made up (disks without Unix modes, shares, squashed owners).
    m_Fd = ::openat(made_in, made.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int why = errno;
    struct stat st, named;
    if (m_Fd < 0 || ::fstat(m_Fd, &st) != 0 ||
        ::fstatat(made_in, made.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(named.st_mode) ||
        named.st_dev != st.st_dev || named.st_ino != st.st_ino) {
        // Not the folder just made: somebody moved it away, or put another
        // one (or a link) under its name. Only a lack of descriptors or
        // memory says nothing about the folder; then the empty folder made
        // goes again.
        const bool ours = m_Fd < 0 && (why == EMFILE || why == ENFILE || why == ENOMEM);
        if (ours) ::unlinkat(made_in, made.c_str(), AT_REMOVEDIR);
        m_Error = ours ? why : ESTALE;
        if (m_Fd >= 0) ::close(m_Fd);
        m_Fd = -1;
        return;
    }
    // Nothing of the folder is changed before it is known to be one the
    // program may have made: the user's, and empty. A folder of somebody
    // else's, or one already holding something, was put there by somebody
    // else and is given up as it is, mode and access lists alike. One made
    // under a umask that leaves it unreadable is looked into once opened to
    // the user: nobody else may enter it meanwhile.
    const bool shut = st.st_uid == ::geteuid() && (st.st_mode & 0477) == 0;
    if (!OwnedByUserIn(st.st_uid, made_in) || !(IsEmpty(m_Fd) || shut)) {
        ::close(m_Fd);
        m_Fd = -1;
        m_Error = ESTALE;
        return;
    }
    // Then made private, through the descriptor: the user's own empty folder
    // of any mode swapped in is closed to everybody else before it is used.
    // A file system that keeps no modes ignores this; the folder is then
    // recognised by the owner a file made in it shows. A set-group-id bit
    // stays: files made in the folder then take the group of the folder the
    // save writes into, as files made there directly do.
    const Rights was = RightsOf(m_Fd, st);
    ::fchmod(m_Fd, 0700 | (st.st_mode & S_ISGID));
    // Nor does it keep an access list: an entry for another user there (a
    // default one is handed down to every file made inside) would open the
    // save's files to that user whatever their modes.
    const int listed = RemoveAccessLists(m_Fd);
    // Where the mode did not take, the folder counts as made here only when it
    // shows the owner a file made in it shows: the user, or the one a disk
    // that makes owners up gives everything there. Another user's folder
    // swapped in shows its own owner, while a file the user makes in it shows
    // the user.
    const bool closed = ::fstat(m_Fd, &st) == 0 && (st.st_mode & 0777) == 0700 && st.st_uid == ::geteuid();
    const bool stale = !IsEmpty(m_Fd) || (!closed && !OwnedByUserIn(st.st_uid, m_Fd));
    if (stale || listed != 0) {
        // Somebody put something in before it was closed, or a list stays:
        // the folder is given up with its mode and both lists as they were.
        PutBack(m_Fd, was);
        ::close(m_Fd);
        m_Fd = -1;
        m_Error = stale ? ESTALE : listed;
        return;
    }
    m_Dev = st.st_dev;
    m_Ino = st.st_ino;
    m_Through = NameThrough(m_Fd);
    // Without such names the folder's own name is the only one to give.
    if (m_Through.empty()) m_Through = m_Path;
}

CPrivateFolder::~CPrivateFolder() {
    // A failure's reason outlives the clearing up.
    const int why = errno;
    if (m_Aside && !m_Kept) Reopen();
    if (m_Fd >= 0) {
        if (!m_Kept) {
            RemoveContents();
            if (InPlace()) ::unlinkat(ParentFd(), m_Name.c_str(), AT_REMOVEDIR);
        }
        ::close(m_Fd);
    }
    if (m_Parent && m_LockAt >= 0) m_Parent->Let(m_LockAt);
    errno = why;
}

void CPrivateFolder::SetAside() {
    if (m_Fd < 0) return;
    ::close(m_Fd);
    m_Fd = -1;
    m_Aside = true;
}

bool CPrivateFolder::Reopen() {
    if (!m_Aside) return m_Fd >= 0;
    m_Aside = false;
    // Reached by its name once more, in the folder it was made in, and taken
    // only when it is the very folder made: nobody else can have put
    // anything inside it (mode 0700), but anybody able to write the parent
    // may have moved it away or put a link or another folder in its place.
    const int fd = ::openat(ParentFd(), m_Name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_dev != m_Dev || st.st_ino != m_Ino) {
        if (fd >= 0) ::close(fd);
        m_Error = ESTALE;
        return false;
    }
    m_Fd = fd;
    m_Through = NameThrough(m_Fd);
    if (m_Through.empty()) m_Through = m_Path;
    return true;
}

void CPrivateFolder::RemoveContents() const { RemoveAllIn(m_Fd); }

bool CPrivateFolder::InPlace() const {
    if (m_Fd < 0) return false;
    struct stat st;
    return ::fstatat(ParentFd(), m_Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
           st.st_dev == m_Dev && st.st_ino == m_Ino;
}

std::wstring CPrivateFolder::ErrorText() const {
    if (m_Error == ESTALE) return MovedText();
    return FromUtf8(std::strerror(m_Error));
}

std::wstring CPrivateFolder::MovedText() const {
    return wfmt(L"the working folder '%s' was moved away or replaced by somebody else meanwhile; nothing is "
                L"written through it",
                FromPath(m_Path));
}

std::wstring CPrivateFolder::ShownText(const std::wstring& text) const {
    if (m_Through == m_Path || m_Through.empty()) return text;
    return ShownThrough(text, m_Fd, m_Path);
}

int CPrivateFolder::CreateFile(const std::string& name) const {
    if (m_Fd < 0) {
        errno = EBADF;
        return -1;
    }
    const int fd = ::openat(m_Fd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    struct stat st;
    if (fd >= 0 && ::fstat(fd, &st) == 0) m_Made.push_back(Made{name, st.st_dev, st.st_ino});
    return fd;
}

bool CPrivateFolder::StillMade(const std::string& name) const {
    for (const Made& made : m_Made) {
        if (made.name != name) continue;
        struct stat st;
        return ::fstatat(m_Fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
               st.st_dev == made.dev && st.st_ino == made.ino;
    }
    return true;
}

int CPrivateFolder::RenameTo(const std::filesystem::path& name) {
    if (!InPlace()) return ESTALE;
    if (const int err = RenameNoReplaceAt(ParentFd(), m_Name.native(), ParentFd(), name.native())) return err;
    // Between the check and the rename somebody may have put something else
    // under the folder's name: then that went to |name|, not the folder.
    struct stat moved;
    if (::fstatat(ParentFd(), name.c_str(), &moved, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(moved.st_mode) ||
        moved.st_dev != m_Dev || moved.st_ino != m_Ino)
        return ESTALE;
    m_Path = m_Path.parent_path() / name;
    m_Name = name;
    m_Kept = true;
    return 0;
}

}  // namespace vlm
