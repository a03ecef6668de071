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
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "fdchores.h"
#include "inputfile.h"
#include "textconv.h"
#include "vlm_services.h"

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

// The mark a run leaves inside each private folder it makes, the only sign
// by which another run may take the folder away once this one is gone: which
// machine, which boot of it, which process (counted in which pid namespace)
// started when, and the files it writes there, each named before it is
// written. A folder's name says nothing: the user, or another user renaming
// the user's folder in a shared parent, can give any folder such a name; and
// a lock is seen only on the machine and through the mount it was taken on.
const char kMarkName[] = ".~vlm.mark";
const char kMarkHeader[] = "vlm private folder";
// The line after which the run's files are named, one a line ("file <name>");
// an earlier release's mark ends before it and names none.
const char kMarkFiles[] = "files";
const char kMarkFile[] = "file ";
// A mark is a few lines and a line for each file (a moving window's run may
// write thousands of rasters); anything longer is not one.
const size_t MAX_MARK_BYTES = 1 << 20;

// The whole of a small file of the system (under /proc or /etc); empty when
// it cannot be read.
std::string SystemFile(const char* path) {
    const CFd fd(::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    std::string bytes;
    if (!fd.Valid() || ReadAt(fd.Get(), 0, 4096, bytes) != 0) return std::string();
    return bytes;
}

std::string FirstLine(const std::string& text) {
    const std::string line = text.substr(0, text.find('\n'));
    // An identifier is one word; anything else is not trusted.
    for (const unsigned char c : line)
        if (!std::isalnum(c) && c != '-') return std::string();
    return line;
}

// Field 22 of /proc/<pid>/stat (the start time, in clock ticks since boot);
// 0 when the text is not such a line. The command's name, field 2, may hold
// spaces and parentheses: the fields are counted after its last ')'.
uint64_t StartTicks(const std::string& stat) {
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    size_t at = close + 1;
    for (int field = 3; field <= 22; ++field) {
        while (at < stat.size() && stat[at] == ' ') ++at;
        const size_t end = stat.find(' ', at);
        if (at >= stat.size()) return 0;
        if (field == 22) {
            const std::string word = stat.substr(at, end == std::string::npos ? std::string::npos : end - at);
            if (word.empty() || word.find_first_not_of("0123456789") != std::string::npos) return 0;
            return std::strtoull(word.c_str(), nullptr, 10);
        }
        if (end == std::string::npos) return 0;
        at = end;
    }
    return 0;
}

// What a mark states.
struct RunMark {
    std::string machine;
    std::string boot;
    uint64_t pidns = 0;
    uint64_t timens = 0;  // 0 on a kernel without time namespaces
    uint64_t pid = 0;
    uint64_t start = 0;
    uint64_t written = 0;  // seconds since the epoch
    bool listed = false;   // the mark names the files its run writes
    std::vector<std::string> files;
};

// The inode of a namespace of this process: a process id is known only in
// its pid namespace, and a start time is shown shifted by the time namespace
// of the process that reads it.
uint64_t Namespace(const char* path) {
    struct stat st;
    return ::stat(path, &st) == 0 ? static_cast<uint64_t>(st.st_ino) : 0;
}

// Whether /proc shows this process under the id it has: a /proc mounted for
// another pid namespace (one entered without mounting its own) shows other
// processes under the ids of this one, and says nothing of them.
bool ProcIsOurs() {
    char link[32] = {};
    const ssize_t size = ::readlink("/proc/self", link, sizeof link - 1);
    return size > 0 && std::to_string(::getpid()) == std::string(link, static_cast<size_t>(size));
}

// This machine and boot as the system names them; empty fields when it does
// not say (then no mark is written, and none is judged).
RunMark ThisMachine() {
    RunMark here;
    here.machine = FirstLine(SystemFile("/etc/machine-id"));
    if (here.machine.empty()) here.machine = FirstLine(SystemFile("/var/lib/dbus/machine-id"));
    here.boot = FirstLine(SystemFile("/proc/sys/kernel/random/boot_id"));
    here.pidns = ProcIsOurs() ? Namespace("/proc/self/ns/pid") : 0;
    here.timens = Namespace("/proc/self/ns/time");
    return here;
}

// The mark of this process, now; false when the system does not tell enough
// to judge it later. What names the process is read once for each process
// (a child made by fork is another run).
bool ThisRun(RunMark& mark) {
    static std::mutex lock;
    static RunMark known;
    {
        const std::lock_guard<std::mutex> guard(lock);
        const uint64_t pid = static_cast<uint64_t>(::getpid());
        if (known.pid != pid) {
            known = ThisMachine();
            known.pid = pid;
            known.start = StartTicks(SystemFile("/proc/self/stat"));
        }
        mark = known;
    }
    mark.written = static_cast<uint64_t>(::time(nullptr));
    return !mark.machine.empty() && !mark.boot.empty() && mark.pidns != 0 && mark.start != 0;
}

// A file's name on a line of the mark: '%', control bytes and DEL as "%XX",
// so that any name stands on one line.
std::string MarkedName(const std::string& name) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (const unsigned char c : name) {
        if (c == '%' || c < 0x20 || c == 0x7f) {
            text += '%';
            text += kHex[c >> 4];
            text += kHex[c & 0x0f];
        } else {
            text += static_cast<char>(c);
        }
    }
    return text;
}

// The name MarkedName wrote as |text|; false for anything else.
bool NameOfMarked(const std::string& text, std::string& name) {
    auto hex = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    name.clear();
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '%') {
            name += text[at];
            continue;
        }
        const int high = at + 2 < text.size() ? hex(text[at + 1]) : -1;
        const int low = high < 0 ? -1 : hex(text[at + 2]);
        if (low < 0) return false;
        name += static_cast<char>(high * 16 + low);
        at += 2;
    }
    return !name.empty();
}

// The line that names |name| in a mark.
std::string FileLine(const std::string& name) { return kMarkFile + MarkedName(name) + "\n"; }

// The mark, naming the files |mark| holds as long as it stays within the
// size a mark may have: a file left out is one the next run does not take
// away, and its folder stays.
std::string MarkText(const RunMark& mark) {
    std::string text = std::string(kMarkHeader) + "\nmachine " + mark.machine + "\nboot " + mark.boot +
                       "\npidns " + std::to_string(mark.pidns) + "\ntimens " + std::to_string(mark.timens) +
                       "\npid " + std::to_string(mark.pid) + "\nstart " + std::to_string(mark.start) +
                       "\nwritten " + std::to_string(mark.written) + "\n" + kMarkFiles + "\n";
    for (const std::string& file : mark.files) {
        const std::string line = FileLine(file);
        if (text.size() + line.size() > MAX_MARK_BYTES) break;
        text += line;
    }
    return text;
}

// Reads a mark written by MarkText, line by line in its order; false for
// anything else.
bool ParseMark(const std::string& text, RunMark& mark) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos) return false;
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    if (lines.size() < 8 || lines[0] != kMarkHeader) return false;
    auto word = [&](size_t k, const char* key, std::string& value) {
        const std::string prefix = std::string(key) + " ";
        if (lines[k].compare(0, prefix.size(), prefix) != 0) return false;
        value = lines[k].substr(prefix.size());
        return !value.empty() && FirstLine(value) == value;
    };
    auto number = [&](size_t k, const char* key, uint64_t& value, bool zero = false) {
        std::string digits;
        if (!word(k, key, digits) || digits.size() > 19 || digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        value = std::strtoull(digits.c_str(), nullptr, 10);
        return value != 0 || zero;
    };
    if (!word(1, "machine", mark.machine) || !word(2, "boot", mark.boot) || !number(3, "pidns", mark.pidns) ||
        !number(4, "timens", mark.timens, true) || !number(5, "pid", mark.pid) || !number(6, "start", mark.start) ||
        !number(7, "written", mark.written))
        return false;
    mark.listed = lines.size() > 8;
    mark.files.clear();
    if (mark.listed && lines[8] != kMarkFiles) return false;
    const size_t prefix = std::strlen(kMarkFile);
    for (size_t k = 9; k < lines.size(); ++k) {
        std::string name;
        if (lines[k].compare(0, prefix, kMarkFile) != 0 || !NameOfMarked(lines[k].substr(prefix), name)) return false;
        mark.files.push_back(std::move(name));
    }
    return true;
}

// When this boot began, in seconds since the epoch; 0 when unknown.
uint64_t BootTime() {
    const std::string stat = SystemFile("/proc/stat");
    const size_t at = stat.find("\nbtime ");
    return at == std::string::npos ? 0 : std::strtoull(stat.c_str() + at + 7, nullptr, 10);
}

// Whether the run |mark| names has ended on this machine. Anything this
// machine cannot tell counts as a live run: another machine's (a disk two
// machines share), another pid namespace's (a container's), a process that
// cannot be looked at, or whose start time is read shifted by another time
// namespace.
bool RunEnded(const RunMark& mark) {
    const RunMark here = ThisMachine();
    if (here.machine.empty() || here.boot.empty() || mark.machine != here.machine) return false;
    if (mark.boot != here.boot) {
        // Booted since, as long as the mark is older than this boot: a machine
        // cloned with the same name, running now, marks its folders later.
        const uint64_t booted = BootTime();
        return booted != 0 && mark.written < booted;
    }
    if (here.pidns == 0 || mark.pidns != here.pidns) return false;
    const std::string path = "/proc/" + std::to_string(mark.pid) + "/stat";
    const CFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.Valid()) return errno == ENOENT || errno == ESRCH;
    std::string stat;
    if (const int err = ReadAt(fd.Get(), 0, 4096, stat)) return err == ESRCH;
    const uint64_t start = StartTicks(stat);
    // Another process under the same id started at another time; the two
    // times are of one clock only when read in the same time namespace.
    return start != 0 && start != mark.start && mark.timens == here.timens;
}

// Whether a file a library makes from |leaf| (the leaf with more after it,
// or with its extension replaced, as a header or a world file beside a
// raster) could be named as the mark: then the folder takes no mark.
bool MarkMayMeet(const std::string& leaf) {
    const std::string mark = kMarkName;
    if (mark.compare(0, leaf.size(), leaf) == 0) return true;
    const size_t dot = leaf.rfind('.');
    return dot != std::string::npos && mark.compare(0, dot + 1, leaf, 0, dot + 1) == 0;
}

// Every name in the folder open as |fd| but the mark; false when it cannot
// be listed.
bool ListWithoutMark(int fd, std::vector<std::string>& names) {
    if (!ListFolder(fd, names)) return false;
    names.erase(std::remove(names.begin(), names.end(), std::string(kMarkName)), names.end());
    return true;
}

// Whether the entry |name| of the folder open as |fd| is a plain file of
// the user's: what a run writes in its private folder. A folder or a link in
// it is nothing the run made.
bool PlainFile(int fd, const std::string& name) {
    struct stat st;
    return ::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
           st.st_uid == ::geteuid();
}

// Whether every entry |names| of the folder open as |fd| is one.
bool OnlyPlainFiles(int fd, const std::vector<std::string>& names) {
    return std::all_of(names.begin(), names.end(), [fd](const std::string& name) { return PlainFile(fd, name); });
}

// Removes the files |names| of the folder open as |fd|, one by one by name;
// a folder among them stays as it is, whatever it holds.
void RemoveFiles(int fd, const std::vector<std::string>& names) {
    for (const std::string& name : names) ::unlinkat(fd, name.c_str(), 0);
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

// The endings a library gives the files it writes beside a file of its own:
// in place of the file's extension (a header, a projection, a world file,
// statistics, a colour table, a spill file), after its whole name (its
// metadata, overviews, a mask) or after a model's name (its journal). Any
// other name that begins as a file does may be the user's ("map_id8.docx"
// or "map_id8.tif.bak" beside "map_id8.tif").
const char* const kSideExtensions[] = {".hdr", ".prj", ".stx", ".clr", ".sgrd", ".mgrd", ".ige",
                                       ".rrd", ".aux", ".tfw", ".wld"};
const char* const kWholeNameEndings[] = {".aux.xml", ".ovr", ".msk"};
const char* const kJournalEndings[] = {"-journal", "-wal", "-shm"};

// Whether |name| is the file |file| with what a library writes after its
// whole name, or nothing.
bool FileOrAfterIt(const std::string& name, const std::string& file) {
    if (name == file) return true;
    for (const char* ending : kWholeNameEndings)
        if (name == file + ending) return true;
    return false;
}

// Whether |name| is what a run writing the files |holds| writes: one of them,
// as its mark names it (as its driver writes it), or a side file a
// library wrote beside one ("x.tif.aux.xml", "x.prj" beside "x.bil",
// "model.vmd-journal").
bool WrittenWith(const std::string& name, const std::vector<std::string>& holds) {
    return std::any_of(holds.begin(), holds.end(), [&](const std::string& file) {
        if (FileOrAfterIt(name, file)) return true;
        const std::string stem = file.substr(0, file.rfind('.'));
        for (const char* side : kSideExtensions)
            if (name == stem + side) return true;
        for (const char* journal : kJournalEndings)
            if (name == file + journal) return true;
        return false;
    });
}

// Whether the names |names| are the files |holds|, every one of them, and
// nothing but what is written with them.
bool HoldsOnly(const std::vector<std::string>& names, const std::vector<std::string>& holds) {
    for (const std::string& file : holds)
        if (std::find(names.begin(), names.end(), file) == names.end()) return false;
    return std::all_of(names.begin(), names.end(),
                       [&holds](const std::string& name) { return WrittenWith(name, holds); });
}

// The files the run |run| wrote in the folder it left as |name|: those its
// mark names. An earlier release's mark names none; a folder of a save,
// ".~<leaf>.XXXXXX", then holds the file it is named after, where its name
// holds the leaf whole. Nothing else is known to be the run's.
std::vector<std::string> WrittenIn(const RunMark& run, const std::string& name) {
    if (run.listed) return run.files;
    const size_t size = name.size();
    if (size <= 9 || name.compare(0, 2, ".~") != 0 || name[size - 7] != '.') return {};
    const std::string leaf = name.substr(2, size - 9);
    if (leaf.size() >= MAX_LEAF_BYTES) return {};
    return {leaf};
}

// The first of the entries |names| of the folder open as |fd| that a run
// writing |holds| did not write there; empty when there is none.
std::string NotWritten(int fd, const std::vector<std::string>& names, const std::vector<std::string>& holds) {
    for (const std::string& name : names)
        if (!PlainFile(fd, name) || !WrittenWith(name, holds)) return name;
    return std::string();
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

// The one opening of the folder open as |fd| (shown as |shown|) for this
// process; null (errno set) when it cannot be had. The first private folder
// made there in a run sweeps it first.
std::shared_ptr<CPrivateFolder::Parent> ParentOf(int fd, const std::filesystem::path& shown) {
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
    if (sweep) SweepLeftFolders(parent->fd.Get(), shown);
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

void SweepLeftFolders(int folder, const std::filesystem::path& shown) {
    // Locks are asked through an opening of the sweep's own: one opening
    // never sees its own locks, and those of this very run count too.
    const CFd asking(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::vector<std::string> names;
    if (!asking.Valid() || !ListFolder(folder, names)) return;
    for (const std::string& name : names) {
        if (!IsPrivateName(name)) continue;
        CFd left(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st;
        // The user's own folder, closed as the program closes its folders (a
        // set-group-id bit is what the folder it stands in hands down).
        if (!left.Valid() || ::fstat(left.Get(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
            (st.st_mode & 05777) != 0700)
            continue;
        // Marked inside by the run that made it, and that run is over.
        struct stat marked;
        CFd mark(OpenRegularLeaf(left.Get(), kMarkName, marked));
        std::string text;
        RunMark run;
        if (!mark.Valid() || marked.st_uid != ::geteuid() || marked.st_size > static_cast<off_t>(MAX_MARK_BYTES) ||
            ReadAt(mark.Get(), 0, MAX_MARK_BYTES + 1, text) != 0 || !ParseMark(text, run) || !RunEnded(run))
            continue;
        // Closed once read: a disk may keep a file removed while it is open
        // (a FUSE mount, under a name of its own), and the folder with it.
        mark.Reset();
        // A lock on its name, where this machine sees one, tells a live run too.
        if (RangeLockHeld(asking.Get(), F_WRLCK, LockOffset(name), 1) > 0) continue;
        // Only plain files that run wrote, by their names: anything else in it
        // was put there by somebody, and the folder stays whole.
        std::vector<std::string> files;
        if (!ListWithoutMark(left.Get(), files)) continue;
        const std::vector<std::string> written = WrittenIn(run, name);
        const std::string other = NotWritten(left.Get(), files, written);
        if (!other.empty()) {
            const std::filesystem::path leaf(name);
            const std::filesystem::path path = shown.empty() || shown == "." ? leaf : shown / leaf;
            // An earlier release's mark names no file: what the folder holds
            // may well be its run's ("tiles00001.tif" in the folder of
            // "tiles00001"), and nothing shows which.
            const std::wstring why =
                !run.listed ? wfmt(L"its mark, of an earlier release, names none of the files that run wrote, "
                                       L"so that nothing shows that '%s' is one of them",
                                       EscapeControls(FromUtf8Name(other)))
                                : wfmt(L"it also holds '%s', which that run did not write",
                                       EscapeControls(FromUtf8Name(other)));
            LogAdd(lmtWarning, wfmt(L"The hidden folder '%s' was left by a run stopped before it cleared up, but %s; "
                                    L"the folder is left as it is, and you may remove it.",
                                    EscapeControls(FromPath(path)), why));
            continue;
        }
        RemoveFiles(left.Get(), files);
        // The mark goes last: a sweep cut short leaves a folder still marked.
        std::vector<std::string> rest;
        if (!ListWithoutMark(left.Get(), rest) || !rest.empty()) continue;
        ::unlinkat(left.Get(), kMarkName, 0);
        left.Reset();
        struct stat named;
        if (::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == st.st_dev &&
            named.st_ino == st.st_ino)
            ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
    }
}

CPrivateFolder::CPrivateFolder(const CWalkedName& target) : CPrivateFolder(target, Writes{target.Leaf()}) {}

CPrivateFolder::CPrivateFolder(const CWalkedName& target, const Writes& written)
    : m_Leaf(target.Leaf()), m_Written(written.file) {
    Open(target.FolderFd(), target.FolderShown(), PrivateName(target.Leaf()));
}

CPrivateFolder::CPrivateFolder(const CWalkedName& folder, const std::filesystem::path& name) {
    Open(folder.FolderFd(), folder.FolderShown(), name.native());
}

int CPrivateFolder::ParentFd() const { return m_Parent ? m_Parent->fd.Get() : -1; }

void CPrivateFolder::Open(int parent, const std::filesystem::path& folder, const std::string& name) {
    m_Parent = ParentOf(parent, folder);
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
    // Without a mark a folder a killed run left stays, for the user to take
    // away; so does one whose outputs might be named as the mark. A save's
    // file is named as its driver writes it (a library may add side files).
    if (!m_Written.empty()) m_Writes.push_back(m_Written);
    if (m_Leaf.empty() || !MarkMayMeet(m_Leaf.native())) Mark();
}

bool CPrivateFolder::Mark() {
    RunMark run;
    if (m_Fd < 0 || !ThisRun(run)) return false;
    run.files = m_Writes;
    const std::string text = MarkText(run);
    const CFd fd(::openat(m_Fd, kMarkName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.Valid()) return false;
    if (WriteAll(fd.Get(), text) != 0) {
        ::unlinkat(m_Fd, kMarkName, 0);
        return false;
    }
    m_Marked = true;
    m_MarkBytes = text.size();
    return true;
}

void CPrivateFolder::WillWrite(const std::string& name) const {
    if (std::find(m_Writes.begin(), m_Writes.end(), name) != m_Writes.end()) return;
    m_Writes.push_back(name);
    if (!m_Marked || m_Fd < 0) return;
    // Added to the mark's end: a line cut short (the run killed amid it, or
    // a full disk) leaves a mark no run reads, and a folder no run takes away.
    const std::string line = FileLine(name);
    if (m_MarkBytes + line.size() > MAX_MARK_BYTES) return;
    const CFd fd(::openat(m_Fd, kMarkName, O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.Valid()) return;
    if (WriteAll(fd.Get(), line) == 0)
        m_MarkBytes += line.size();
    else if (::ftruncate(fd.Get(), static_cast<off_t>(m_MarkBytes)) != 0)
        m_MarkBytes = MAX_MARK_BYTES;  // the mark stays torn: nothing more is added
}

bool CPrivateFolder::List(std::vector<std::string>& names) const { return m_Fd >= 0 && ListWithoutMark(m_Fd, names); }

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

void CPrivateFolder::RemoveContents() const {
    // Its files, by name: a folder in it holding anything is nothing this
    // run made, and stays with what it holds (and so does the folder around it).
    std::vector<std::string> names;
    if (!ListWithoutMark(m_Fd, names)) return;
    RemoveFiles(m_Fd, names);
    // An empty folder put there goes too: nothing is lost with it.
    for (const std::string& name : names) ::unlinkat(m_Fd, name.c_str(), AT_REMOVEDIR);
    std::vector<std::string> rest;
    if (ListWithoutMark(m_Fd, rest) && rest.empty()) ::unlinkat(m_Fd, kMarkName, 0);
}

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
    WillWrite(name);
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

int CPrivateFolder::RenameTo(const std::filesystem::path& name, mode_t mode, const std::vector<std::string>& holds) {
    if (!InPlace()) return ESTALE;
    // Placed only holding what its run wrote: anything missing, or anything
    // else in it, was done by somebody else meanwhile.
    std::vector<std::string> names;
    if (!ListWithoutMark(m_Fd, names)) return errno;
    if (!OnlyPlainFiles(m_Fd, names) || !HoldsOnly(names, holds)) return ESTALE;
    // The mark stays behind: a placed folder is the user's.
    if (::unlinkat(m_Fd, kMarkName, 0) != 0 && errno != ENOENT) return errno;
    const bool marked = m_Marked;
    m_Marked = false;
    struct stat was;
    const bool known = ::fstat(m_Fd, &was) == 0;
    ::fchmod(m_Fd, mode);
    if (const int err = RenameNoReplaceAt(ParentFd(), m_Name.native(), ParentFd(), name.native())) {
        // Still hidden, and still this run's: closed and marked again.
        if (known) ::fchmod(m_Fd, was.st_mode & 07777);
        if (marked) Mark();
        return err;
    }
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
