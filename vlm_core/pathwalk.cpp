// Resolving a user's name through descriptors, with the rule of which links
// are followed (see pathwalk.h).
#include "pathwalk.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "fdchores.h"
#include "textconv.h"

namespace fs = std::filesystem;

namespace vlm {

namespace {

// Links followed in one walk before it is given up, as the kernel does.
const int MAX_LINKS = 40;
// Names tried for a probe file before it is given up.
const int MAX_PROBES = 100;
// The longest link text read: far beyond any the kernel makes or follows.
const size_t MAX_LINK_BYTES = 1 << 20;

// Puts the components of |text| on |todo| so that its first component is
// taken next. A text whose form names a folder (a trailing '/', "." or "..")
// leaves "." behind its components: standing last, it asks for the folder itself.
void PushComponents(const std::string& text, std::vector<std::string>& todo) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos) end = text.size();
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    const std::string& tail = parts.back();
    if (tail.empty() || tail == "." || tail == "..") todo.push_back(".");
    for (auto it = parts.rbegin(); it != parts.rend(); ++it)
        if (!it->empty() && *it != ".") todo.push_back(*it);
}

std::wstring Failure(const fs::path& shown, int err) {
    return wfmt(L"'%s': %s", FromPath(shown), FromUtf8(std::strerror(err)));
}

// Why the link |here| (status |link|) in the folder open as |folderFd|
// (status |holder|, shown as |folderShown|) is not followed, or empty when
// nobody but the user can have made it or moved it there: it and its folder
// are the user's or root's, and the folder is the owner's alone or sticky,
// so that nobody else can rename a link in or out. An owner a disk makes up
// for the user's own files counts as the user's.
std::wstring Distrust(const struct stat& link, const struct stat& holder, int folderFd, const fs::path& here,
                      const fs::path& folderShown, bool& madeUpOnly) {
    madeUpOnly = false;
    const fs::path folder = folderShown.empty() ? fs::path(".") : folderShown;
    const std::wstring advice = L"; a link is followed only where nobody but you can have made or moved it, so "
                                L"nothing is changed: give the real path instead";
    const bool open = (holder.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (holder.st_mode & S_ISVTX) == 0;
    // The probe is made only where an owner is not plainly the user's. In a
    // folder others can write, another user may take the probe's name away
    // meanwhile: what it shows is read through its own descriptor, and what
    // its removal may meet there is theirs.
    const uid_t me = ::geteuid();
    const auto users = [&](uid_t owner) {
        if (owner == me || owner == 0) return true;
        if (!OwnedByUserIn(owner, folderFd)) return false;
        // There anybody's file shows that owner: it proves nothing.
        madeUpOnly = true;
        return true;
    };
    if (!users(link.st_uid))
        return wfmt(L"'%s' is a link that belongs to another user (%s), in '%s'", FromPath(here),
                    UserName(link.st_uid), FromPath(folder)) +
               advice;
    if (!users(holder.st_uid))
        return wfmt(L"'%s' is a link of %s in '%s', a folder that belongs to another user (%s)", FromPath(here),
                    UserName(link.st_uid), FromPath(folder), UserName(holder.st_uid)) +
               advice;
    if (open)
        return wfmt(L"'%s' is a link of %s in '%s', a folder others can write to (mode %04o, not sticky), where "
                    L"anybody can have moved it",
                    FromPath(here), UserName(link.st_uid), FromPath(folder),
                    static_cast<int64_t>(holder.st_mode & 07777)) +
               advice;
    return std::wstring();
}

}  // namespace

CWalkedName::CWalkedName() = default;

CWalkedName::~CWalkedName() {
    // A failure's reason outlives the clearing up.
    const int why = errno;
    if (m_FolderFd >= 0) ::close(m_FolderFd);
    errno = why;
}

CWalkedName::CWalkedName(CWalkedName&& other) noexcept
    : m_FolderFd(other.m_FolderFd), m_Leaf(std::move(other.m_Leaf)), m_Shown(std::move(other.m_Shown)) {
    other.m_FolderFd = -1;
}

CWalkedName& CWalkedName::operator=(CWalkedName&& other) noexcept {
    if (this != &other) {
        if (m_FolderFd >= 0) ::close(m_FolderFd);
        m_FolderFd = other.m_FolderFd;
        m_Leaf = std::move(other.m_Leaf);
        m_Shown = std::move(other.m_Shown);
        other.m_FolderFd = -1;
    }
    return *this;
}

fs::path CWalkedName::FolderShown() const {
    if (m_Leaf == ".") return m_Shown;
    const fs::path folder = m_Shown.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

bool CWalkedName::StatLeaf(struct stat& st) const {
    return m_FolderFd >= 0 && ::fstatat(m_FolderFd, m_Leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

namespace {

// The walk of WalkName; 0, or EPERM for a link refused, else the system's reason.
int Walk(const fs::path& name, WalkFor purpose, int& found, std::string& leaf, std::wstring& refusal);

}  // namespace

bool WalkName(const fs::path& name, WalkFor purpose, CWalkedName& walked, std::wstring& refusal) {
    walked = CWalkedName();
    int found = -1;
    std::string leaf;
    const int err = Walk(name, purpose, found, leaf, refusal);
    if (err == 0) {
        walked.m_FolderFd = found;
        walked.m_Leaf = leaf;
        walked.m_Shown = name;
    }
    errno = err;
    return err == 0;
}

namespace {

int Walk(const fs::path& name, WalkFor purpose, int& found, std::string& leaf, std::wstring& refusal) {
    const std::string& text = name.native();
    if (text.empty()) {
        refusal = Failure(name, ENOENT);
        return ENOENT;
    }
    const bool make = purpose == WalkFor::NewFolder;
    if (make) purpose = WalkFor::Folder;
    std::vector<std::string> todo;
    // A walk for a folder ends in the folder itself.
    if (purpose == WalkFor::Folder) todo.push_back(".");
    PushComponents(text, todo);
    const bool absolute = text[0] == '/';
    CFd folder(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() < 0) {
        const int failed = errno;
        refusal = Failure(absolute ? fs::path("/") : fs::path("."), failed);
        return failed;
    }
    // The folder as the walk has reached it, for messages.
    fs::path shown = absolute ? fs::path("/") : fs::path();
    int links = 0;
    // Set once a link was trusted by an owner the disk made up: every
    // entry the walk reaches from then on must stand on that same disk.
    bool confined = false;
    dev_t confinedDev = 0;
    fs::path confinedLink, confinedFolder;
    uid_t confinedOwner = 0;
    const auto leavesDisk = [&](int fd, const fs::path& where) {
        struct stat reached;
        if (!confined || (::fstat(fd, &reached) == 0 && reached.st_dev == confinedDev)) return false;
        refusal = wfmt(L"'%s' is a link of %s in '%s', on a disk that shows that owner for anybody's files, so "
                       L"anybody can have made it, and it leads off that disk (to '%s'); a link is followed only "
                       L"where nobody but you can have made or moved it, so nothing is changed: give the real path "
                       L"instead",
                       FromPath(confinedLink), UserName(confinedOwner), FromPath(confinedFolder), FromPath(where));
        return true;
    };
    while (!todo.empty()) {
        const std::string part = todo.back();
        todo.pop_back();
        const bool last = todo.empty();
        if (part == ".") {
            if (!last) continue;
            if (purpose != WalkFor::Folder) {
                const int failed = EISDIR;
                refusal = Failure(name, failed);
                return failed;
            }
            leaf = ".";
            break;
        }
        const fs::path here = shown / part;
        if (part == "..") {
            // The real parent of where the walk stands, not the lexical one.
            const int up = ::openat(folder.Get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (up < 0) {
                const int failed = errno;
                refusal = Failure(here, failed);
                return failed;
            }
            folder.Reset(up);
            shown = here;
            if (leavesDisk(folder.Get(), shown)) return EPERM;
            continue;
        }
        if (last && purpose == WalkFor::Beside) {
            leaf = part;
            break;
        }
        CFd entry(::openat(folder.Get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat st;
        // A missing folder is made where the walk stands; one somebody makes
        // meanwhile is taken as it is found, under the rule for links.
        // Nothing is made only to be left by a ".." after it.
        if (entry.Get() < 0 && errno == ENOENT && make && (todo.empty() || todo.back() != "..") &&
            (::mkdirat(folder.Get(), part.c_str(), 0777) == 0 || errno == EEXIST))
            entry.Reset(::openat(folder.Get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (entry.Get() < 0) {
            const int err = errno;
            if (err == ENOENT && last) {
                // Nothing stands there yet: a save creates it.
                leaf = part;
                break;
            }
            const int failed = err;
            refusal = Failure(here, failed);
            return failed;
        }
        if (::fstat(entry.Get(), &st) != 0) {
            const int failed = errno;
            refusal = Failure(here, failed);
            return failed;
        }
        if (leavesDisk(entry.Get(), here)) return EPERM;
        if (S_ISLNK(st.st_mode)) {
            struct stat holder;
            if (::fstat(folder.Get(), &holder) != 0) {
                const int failed = errno;
                refusal = Failure(shown.empty() ? fs::path(".") : shown, failed);
                return failed;
            }
            bool madeUpOnly = false;
            const std::wstring distrust = Distrust(st, holder, folder.Get(), here, shown, madeUpOnly);
            if (!distrust.empty()) {
                refusal = distrust;
                return EPERM;
            }
            // On a disk that makes owners up, anybody on it can have made the
            // link: it is followed only as far as that disk reaches, where it
            // can lead to nothing its maker could not reach anyway.
            if (madeUpOnly && !confined) {
                confined = true;
                confinedDev = holder.st_dev;
                confinedLink = here;
                confinedFolder = shown.empty() ? fs::path(".") : shown;
                confinedOwner = st.st_uid;
            }
            if (++links > MAX_LINKS) {
                const int failed = ELOOP;
                refusal = Failure(name, failed);
                return failed;
            }
            std::string link;
            const bool read = ReadLinkWhole(entry.Get(), "", link);
            if (!read || link.empty()) {
                const int failed = read ? ENOENT : errno;
                refusal = Failure(here, failed);
                return failed;
            }
            if (link[0] == '/') {
                const int root = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
                if (root < 0) {
                    const int failed = errno;
                    refusal = Failure("/", failed);
                    return failed;
                }
                folder.Reset(root);
                shown = "/";
                if (leavesDisk(folder.Get(), shown)) return EPERM;
            }
            // A relative text goes on from the folder the link stands in.
            PushComponents(link, todo);
            continue;
        }
        if (last) {
            // A folder at a file's name is left to the writer, which says so.
            leaf = part;
            break;
        }
        if (!S_ISDIR(st.st_mode)) {
            const int failed = ENOTDIR;
            refusal = Failure(here, failed);
            return failed;
        }
        folder.Reset(entry.Release());
        shown = here;
    }
    // Opened for reading where the folder allows it, so it can be synced and read.
    const int readable = ::openat(folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    found = readable >= 0 ? readable : folder.Release();
    return 0;
}

}  // namespace

bool OwnerMadeUpBy(int folderFd, uid_t& owner) {
    // A hidden name of the process's own, tried anew while taken: another
    // user may have put anything under any name in a shared folder.
    static thread_local std::mt19937_64 engine{std::random_device{}() ^ static_cast<uint64_t>(::getpid())};
    for (int attempt = 0; attempt < MAX_PROBES; ++attempt) {
        const std::string name = ".~owner." + std::to_string(::getpid()) + "." + std::to_string(engine() % 1000000000);
        const int fd = ::openat(folderFd, name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        struct stat made;
        const bool seen = ::fstat(fd, &made) == 0;
        const int why = errno;
        ::close(fd);
        ::unlinkat(folderFd, name.c_str(), 0);
        if (!seen) {
            errno = why;
            return false;
        }
        owner = made.st_uid;
        return true;
    }
    errno = EEXIST;
    return false;
}

bool OwnedByUserIn(uid_t owner, int folderFd) {
    if (owner == ::geteuid()) return true;
    uid_t shown;
    return OwnerMadeUpBy(folderFd, shown) && shown == owner;
}

bool ReadLinkWhole(int dirfd, const std::string& name, std::string& text) {
    // The size lstat shows is only a hint (0 for the links of /proc, and a
    // link can be replaced meanwhile): the text is whole only when it leaves
    // room in the buffer.
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t got = ::readlinkat(dirfd, name.c_str(), buffer.data(), buffer.size());
        if (got < 0) return false;
        if (static_cast<size_t>(got) < buffer.size()) {
            text.assign(buffer.data(), static_cast<size_t>(got));
            return true;
        }
        if (buffer.size() >= MAX_LINK_BYTES) {
            errno = ENAMETOOLONG;
            return false;
        }
        buffer.resize(buffer.size() * 2);
    }
}

fs::path NameThrough(int fd) {
    const fs::path through = "/proc/self/fd/" + std::to_string(fd);
    struct stat by_name, by_fd;
    if (::stat(through.c_str(), &by_name) != 0 || ::fstat(fd, &by_fd) != 0 || by_name.st_dev != by_fd.st_dev ||
        by_name.st_ino != by_fd.st_ino)
        return fs::path();
    return through;
}

std::wstring ShownThrough(const std::wstring& text, int fd, const fs::path& shown) {
    const std::wstring through = FromPath("/proc/self/fd/" + std::to_string(fd)), real = FromPath(shown);
    std::wstring result = text;
    size_t at = result.find(through);
    while (at != std::wstring::npos) {
        // "/proc/self/fd/1" must not match the start of "/proc/self/fd/12".
        const size_t end = at + through.size();
        if (end < result.size() && result[end] >= L'0' && result[end] <= L'9') {
            at = result.find(through, end);
            continue;
        }
        result.replace(at, through.size(), real);
        at = result.find(through, at + real.size());
    }
    return result;
}

std::wstring UserName(uid_t uid) {
    struct passwd entry;
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return FromUtf8(found->pw_name);
    return wfmt(L"%d", static_cast<int64_t>(uid));
}

}  // namespace vlm
