// Resolving a user's name through descriptors, with the rule of which links
// are followed (see pathwalk.h).
#include "pathwalk.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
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

// The name of the user or group |id| through the reentrant lookup |find|, or its number when it has none.
template <typename Entry, typename Id>
std::wstring NameOf(Id id, int (*find)(Id, Entry*, char*, size_t, Entry**), char* Entry::*name) {
    Entry entry;
    Entry* found = nullptr;
    std::vector<char> buffer(16384);
    if (find(id, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return FromUtf8(found->*name);
    return wfmt(L"%d", static_cast<int64_t>(id));
}

// The end of every refusal of a link.
const std::wstring FOLLOWED_ONLY =
    L"; a link is followed only where nobody but you can have made or moved it, so nothing is changed: ";
const std::wstring ADVICE = FOLLOWED_ONLY + L"give the real path instead";

// What lets somebody else than the user or root make or move an entry
// (a link, or a folder the walk passes) in the folder holding it.
enum Doubt : unsigned {
    FOREIGN_LINK = 1,    // the link is another user's
    FOREIGN_FOLDER = 2,  // the folder is another user's, who can do anything in it
    OTHERS_WRITE = 4,    // anybody can rename in and out of it
    GROUP_WRITE = 8,     // the members of its group can
    FOREIGN_ENTRY = 16,  // in a sticky folder, the entry's owner can
};
const unsigned OWNER_DOUBTS = FOREIGN_LINK | FOREIGN_FOLDER | FOREIGN_ENTRY;

bool Plain(uid_t owner) { return owner == ::geteuid() || owner == 0; }

// The doubts the modes and owners shown raise about |entry| in |holder|.
unsigned DoubtsOf(const struct stat& holder, const struct stat& entry) {
    unsigned doubts = 0;
    const bool sticky = (holder.st_mode & S_ISVTX) != 0;
    if (S_ISLNK(entry.st_mode) && !Plain(entry.st_uid)) doubts |= FOREIGN_LINK;
    if (!Plain(holder.st_uid)) doubts |= FOREIGN_FOLDER;
    if (!sticky && (holder.st_mode & S_IWOTH) != 0) doubts |= OTHERS_WRITE;
    if (!sticky && (holder.st_mode & S_IWGRP) != 0) doubts |= GROUP_WRITE;
    if (sticky && !S_ISLNK(entry.st_mode) && !Plain(entry.st_uid)) doubts |= FOREIGN_ENTRY;
    return doubts;
}

// A step of the way: |entry| (shown |here|) in the folder |holder| (shown |folder|).
struct Step {
    std::shared_ptr<CFd> folderFd;
    struct stat holder, entry;
    fs::path here, folder;
};

// Whether the folder open as |folder| (O_PATH is enough) carries an access
// list beyond its mode bits.
bool HasAccessList(const CFd& folder) {
    const std::string through = "/proc/self/fd/" + std::to_string(folder.Get());
    return ::getxattr(through.c_str(), "system.posix_acl_access", nullptr, 0) > 0;
}

// Why the step lets somebody else in, for the one doubt |doubt| of it:
// the middle of a refusal, and its advice.
std::wstring Clause(const Step& step, unsigned doubt, std::wstring& advice) {
    advice = ADVICE;
    const auto mode = static_cast<int64_t>(step.holder.st_mode & 07777);
    switch (doubt) {
        case FOREIGN_FOLDER:
            return wfmt(L"a folder that belongs to another user (%s)", UserName(step.holder.st_uid));
        case OTHERS_WRITE:
            return wfmt(L"a folder others can write to (mode %04o, not sticky), where anybody can have moved it", mode);
        case GROUP_WRITE: {
            // With an access list, the group's bits shown are the most any entry of
            // the list may do: the writer may be a user or group it names.
            if (HasAccessList(*step.folderFd)) {
                if (step.holder.st_uid != ::geteuid())
                    return wfmt(L"a folder whose access list lets others write to it (mode %04o, not sticky), where "
                                L"any of them can have moved it",
                                mode);
                advice = FOLLOWED_ONLY + wfmt(L"close the folder to them (chmod g-w '%s', which limits its access "
                                              L"list too) or give the real path instead",
                                              FromPath(step.folder));
                return wfmt(L"a folder of yours whose access list lets others write to it (mode %04o, not sticky), "
                            L"where any of them can have moved it",
                            mode);
            }
            const std::wstring group = NameOf<struct group, gid_t>(step.holder.st_gid, ::getgrgid_r, &group::gr_name);
            if (step.holder.st_uid != ::geteuid())
                return wfmt(L"a folder that the group %s can write to (mode %04o, not sticky), where any member of "
                            L"that group can have moved it",
                            group, mode);
            advice = FOLLOWED_ONLY + wfmt(L"close the folder to that group (chmod g-w '%s') or give the real path "
                                          L"instead",
                                          FromPath(step.folder));
            return wfmt(L"a folder of yours that the group %s can write to (mode %04o, not sticky), where any member "
                        L"of that group can have moved it",
                        group, mode);
        }
        default:
            return wfmt(L"which belongs to another user (%s), in the sticky folder '%s', where that user can have "
                        L"moved it",
                        UserName(step.entry.st_uid), FromPath(step.folder));
    }
}

// The first of |doubts| in the order they are told.
unsigned FirstOf(unsigned doubts) {
    for (const unsigned doubt : {FOREIGN_LINK, FOREIGN_FOLDER, OTHERS_WRITE, GROUP_WRITE, FOREIGN_ENTRY})
        if ((doubts & doubt) != 0) return doubt;
    return 0;
}

// Whether the owners shown on each disk are made up, asked once a walk.
// Only an owner that is not plainly the user's is asked about: in a folder
// others can write, another user may take the probe's name away meanwhile,
// so what it shows is read through its own descriptor.
class MadeUpOwners {
public:
    // The owner doubts of |doubts| that |step|'s disk does not explain; |madeUp|
    // set when it explained one.
    unsigned Unexplained(const Step& step, unsigned doubts, bool& madeUp) {
        const std::pair<unsigned, uid_t> owners[] = {{FOREIGN_LINK, step.entry.st_uid},
                                                     {FOREIGN_FOLDER, step.holder.st_uid},
                                                     {FOREIGN_ENTRY, step.entry.st_uid}};
        for (const auto& [doubt, owner] : owners) {
            if ((doubts & doubt) == 0 || !Shows(step, owner)) continue;
            doubts &= ~doubt;
            madeUp = true;
        }
        return doubts;
    }

private:
    bool Shows(const Step& step, uid_t owner) {
        for (const auto& known : m_Known)
            if (known.first == step.holder.st_dev && known.second == owner) return true;
        if (!OwnedByUserIn(owner, step.folderFd->Get())) return false;
        m_Known.emplace_back(step.holder.st_dev, owner);
        return true;
    }
    std::vector<std::pair<dev_t, uid_t>> m_Known;
};

// The way a walk has come: whether somebody else can have moved what it
// passed. A step whose doubt only an owner a disk makes up may explain is
// kept until a link needs it, so no probe is made for a walk without links.
struct Way {
    std::wstring why, advice;  // the first step told, and its advice; empty: none yet
    std::vector<Step> pending;
};

// Tells |way| that somebody else can have moved what |step| passed, for |doubt|.
void Doubted(Way& way, const Step& step, unsigned doubt) {
    way.why = (doubt == FOREIGN_ENTRY ? wfmt(L"but the way to it passes '%s', ", FromPath(step.here))
                                      : wfmt(L"but the way to it passes '%s' in '%s', ", FromPath(step.here),
                                             FromPath(step.folder))) +
              Clause(step, doubt, way.advice);
}

// Takes the step |step| onto |way|.
void Pass(Way& way, Step step) {
    if (!way.why.empty()) return;
    const unsigned doubts = DoubtsOf(step.holder, step.entry);
    if (const unsigned mode = doubts & ~OWNER_DOUBTS) {
        Doubted(way, step, FirstOf(mode));
        way.pending.clear();
    } else if (doubts != 0) {
        way.pending.push_back(std::move(step));
    }
}

// Why the link of |step| is not followed, or empty when nobody but the user
// or root can have made it, moved it there, or moved a folder on |way| to it.
// |madeUp| tells that an owner a disk makes up had to count as the user's.
std::wstring Distrust(const Step& step, Way& way, MadeUpOwners& owners, bool& madeUp) {
    madeUp = false;
    const std::wstring link = wfmt(L"'%s' is a link of %s in '%s', ", FromPath(step.here), UserName(step.entry.st_uid),
                                   FromPath(step.folder));
    if (const unsigned doubt = FirstOf(owners.Unexplained(step, DoubtsOf(step.holder, step.entry), madeUp))) {
        if (doubt == FOREIGN_LINK)
            return wfmt(L"'%s' is a link that belongs to another user (%s), in '%s'", FromPath(step.here),
                        UserName(step.entry.st_uid), FromPath(step.folder)) +
                   ADVICE;
        std::wstring advice;
        const std::wstring clause = Clause(step, doubt, advice);
        return link + clause + advice;
    }
    for (const Step& passed : way.pending) {
        if (!way.why.empty()) break;
        if (const unsigned doubt = FirstOf(owners.Unexplained(passed, DoubtsOf(passed.holder, passed.entry), madeUp)))
            Doubted(way, passed, doubt);
    }
    way.pending.clear();
    return way.why.empty() ? std::wstring() : link + way.why + way.advice;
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
    return m_FolderFd >= 0 && FreshStatAt(m_FolderFd, m_Leaf, st) == 0;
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
    // Shared: a step of the way keeps the folder it stands in for a later probe.
    auto folder = std::make_shared<CFd>(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder->Valid()) {
        const int failed = errno;
        refusal = Failure(absolute ? fs::path("/") : fs::path("."), failed);
        return failed;
    }
    // The folder as the walk has reached it, for messages.
    fs::path shown = absolute ? fs::path("/") : fs::path();
    const auto shownFolder = [&]() { return shown.empty() ? fs::path(".") : shown; };
    int links = 0;
    // The user's own starting point (the root, or the working folder that a
    // relative name is taken from) is where the way begins.
    Way way;
    MadeUpOwners owners;
    // Set once a link was trusted by an owner the disk made up: the walk must
    // end on that same disk, where the link can lead to nothing its maker
    // could not reach anyway.
    bool confined = false;
    dev_t confinedDev = 0;
    fs::path confinedLink, confinedFolder;
    uid_t confinedOwner = 0;
    // False, with the refusal, when the walk is confined and |name| in the
    // folder open as |fd| (the folder itself for none), shown as |where|, is off that disk.
    const auto onDisk = [&](int fd, const std::string& name, const fs::path& where) {
        struct stat reached;
        if (!confined ||
            (name.empty() ? FreshStat(fd, reached) : FreshStatAt(fd, name, reached)) != 0 ||
            reached.st_dev == confinedDev)
            return true;
        refusal = wfmt(L"'%s' is a link of %s in '%s', on a disk that shows that owner for anybody's files, so "
                       L"anybody can have made it, and it leads off that disk (to '%s')",
                       FromPath(confinedLink), UserName(confinedOwner), FromPath(confinedFolder), FromPath(where)) +
                  ADVICE;
        return false;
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
            // The real parent of where the walk stands, not the lexical one:
            // the folder left stands in it, and whoever could have moved it
            // there is on the way as when it was entered from there.
            auto up = std::make_shared<CFd>(::openat(folder->Get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            Step step;
            if (!up->Valid() || FreshStat(folder->Get(), step.entry) != 0 || FreshStat(up->Get(), step.holder) != 0) {
                const int failed = errno;
                refusal = Failure(here, failed);
                return failed;
            }
            step.folderFd = up;
            step.here = shownFolder();
            step.folder = here;
            Pass(way, std::move(step));
            folder = std::move(up);
            shown = here;
            continue;
        }
        if (last && purpose == WalkFor::Beside) {
            leaf = part;
            break;
        }
        CFd entry(::openat(folder->Get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        Step step;
        // A missing folder is made where the walk stands; one somebody makes
        // meanwhile is taken as it is found, under the rule for links.
        // Nothing is made only to be left by a ".." after it.
        if (entry.Get() < 0 && errno == ENOENT && make && (todo.empty() || todo.back() != "..")) {
            // Nothing is made where a confined walk may not end.
            if (!onDisk(folder->Get(), std::string(), shownFolder())) return EPERM;
            if (::mkdirat(folder->Get(), part.c_str(), 0777) == 0 || errno == EEXIST)
                entry.Reset(::openat(folder->Get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        }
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
        if (FreshStat(entry.Get(), step.entry) != 0 || FreshStat(folder->Get(), step.holder) != 0) {
            const int failed = errno;
            refusal = Failure(here, failed);
            return failed;
        }
        step.folderFd = folder;
        step.here = here;
        step.folder = shownFolder();
        if (S_ISLNK(step.entry.st_mode)) {
            bool madeUp = false;
            const std::wstring distrust = Distrust(step, way, owners, madeUp);
            if (!distrust.empty()) {
                refusal = distrust;
                return EPERM;
            }
            if (madeUp && !confined) {
                confined = true;
                confinedDev = step.holder.st_dev;
                confinedLink = here;
                confinedFolder = step.folder;
                confinedOwner = step.entry.st_uid;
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
                // A way of its own from the root, taken on the link's trust.
                auto root = std::make_shared<CFd>(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (!root->Valid()) {
                    const int failed = errno;
                    refusal = Failure("/", failed);
                    return failed;
                }
                folder = std::move(root);
                shown = "/";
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
        if (!S_ISDIR(step.entry.st_mode)) {
            const int failed = ENOTDIR;
            refusal = Failure(here, failed);
            return failed;
        }
        Pass(way, std::move(step));
        folder = std::make_shared<CFd>(entry.Release());
        shown = here;
    }
    if (confined) {
        // Where the walk ends: what stands at the last name, or the folder.
        struct stat atLeaf;
        const bool standing = leaf != "." && FreshStatAt(folder->Get(), leaf, atLeaf) == 0;
        if (!onDisk(folder->Get(), standing ? leaf : std::string(), standing ? shown / leaf : shownFolder()))
            return EPERM;
    }
    // Opened for reading where the folder allows it, so it can be synced and read.
    const int readable = ::openat(folder->Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    found = readable >= 0 ? readable : folder->Release();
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

std::wstring SideFileDoubt(int folderFd, const struct stat& folder, const struct stat& entry, const fs::path& shown) {
    // The folder's owner may change what is in it, but the file the user gave
    // stands there too: only what others can add beside it is doubted.
    const unsigned doubts = DoubtsOf(folder, entry) & (OTHERS_WRITE | GROUP_WRITE | FOREIGN_ENTRY);
    if (Plain(entry.st_uid) || doubts == 0 || OwnedByUserIn(entry.st_uid, folderFd)) return std::wstring();
    const std::wstring owner = wfmt(L"it belongs to another user (%s), ", UserName(entry.st_uid));
    const auto mode = static_cast<int64_t>(folder.st_mode & 07777);
    switch (FirstOf(doubts)) {
        case OTHERS_WRITE:
            return owner + wfmt(L"in a folder others can write to (mode %04o, not sticky), where anybody can have put it",
                                mode);
        case GROUP_WRITE:
            return owner + wfmt(L"in a folder that the group %s can write to (mode %04o, not sticky), where any member "
                                L"of that group can have put it",
                                NameOf<struct group, gid_t>(folder.st_gid, ::getgrgid_r, &group::gr_name), mode);
        default:
            return owner + wfmt(L"in the sticky folder '%s', where that user can have put it", FromPath(shown));
    }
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
    if (::stat(through.c_str(), &by_name) != 0 || FreshStat(fd, by_fd) != 0 || by_name.st_dev != by_fd.st_dev ||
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

std::wstring UserName(uid_t uid) { return NameOf<struct passwd, uid_t>(uid, ::getpwuid_r, &passwd::pw_name); }

}  // namespace vlm
