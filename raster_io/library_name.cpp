// The gate between a layer's file name and GDAL (see library_name.h).
#include "library_name.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include <cpl_string.h>
#include <cpl_vsi.h>

#include "vlm_core/fdchores.h"
#include "vlm_core/inputfile.h"
#include "vlm_core/pathwalk.h"
#include "vlm_core/textconv.h"

namespace vlm_io {

namespace {

const wchar_t* const kVirtualReason = L"it names a virtual file system (\"/vsi\"), not a plain local file";
const wchar_t* const kNetworkReason = L"it is a network address, not a plain local file";
const wchar_t* const kPrefixReason =
    L"it begins with a driver or subdataset prefix (\"NAME:\"), not with a plain local file name";

// GDAL's own list of the prefixes it hands to a virtual file system; its
// handlers are all installed when the list is first asked for.
const std::vector<std::string>& VirtualPrefixes() {
    static const std::vector<std::string> prefixes = [] {
        std::vector<std::string> list;
        char** names = VSIGetFileSystemsPrefixes();
        for (char** name = names; name && *name; ++name)
            if (**name) list.emplace_back(*name);
        CSLDestroy(names);
        return list;
    }();
    return prefixes;
}

// As GDAL picks the file system of a name: a byte-for-byte match of the
// prefix at the start, a backslash taking the place of the prefix's closing
// slash, or the prefix without its closing slash as the whole name.
bool BeginsWithVirtualPrefix(const std::string& name) {
    for (const std::string& prefix : VirtualPrefixes()) {
        const size_t n = prefix.size();
        if (name.compare(0, n, prefix) == 0) return true;
        if (prefix.back() == '/' && name.size() > n && name[n - 1] == '\\' &&
            name.compare(0, n - 1, prefix, 0, n - 1) == 0)
            return true;
        if (name.size() + 1 == n && prefix.compare(0, name.size(), name) == 0) return true;
    }
    return false;
}

// A name written with backslashes for slashes ("\vsimem\map") was meant for
// a virtual file system too, whatever it would be on this system.
bool MeantAsVirtual(const std::wstring& path, const std::string& absolute) {
    if (BeginsWithVirtualPrefix(absolute)) return true;
    std::string slashed = vlm::NarrowString(path);
    for (char& c : slashed)
        if (c == '\\') c = '/';
    return BeginsWithVirtualPrefix(slashed);
}

bool HasScheme(const std::wstring& path) { return path.find(L"://") != std::wstring::npos; }

// "NAME:" at the start, a name of capitals, digits and underscores, as every
// driver and subdataset prefix of GDAL is written ("GTIFF_DIR:1:"): a folder
// such as "maps:2020" that is not there is simply a missing file.
bool HasDriverPrefix(const std::wstring& path) {
    size_t i = 0;
    bool capital = false;
    for (; i < path.size(); ++i) {
        const wchar_t c = path[i];
        if (c >= L'A' && c <= L'Z') capital = true;
        else if (!((c >= L'0' && c <= L'9') || c == L'_')) break;
    }
    return capital && i >= 2 && i < path.size() && path[i] == L':';
}

std::wstring Absolute(const std::wstring& path) {
    if (path.empty() || path.front() == L'/') return path;
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::current_path(ec);
    if (ec) return path;
    std::wstring base = vlm::FromPath(folder);
    if (base.empty() || base.back() != L'/') base += L'/';
    return base + path;
}

// GDAL opens files by name, the layer's own and the side files beside it
// (a header, a world file, its metadata), and opening a name anew could meet
// whatever was put under it since: a link, a named pipe that never answers.
// Names under this file system are read through the descriptors a walk
// holds instead: "<prefix><folder descriptor>/<name>". The layer's own name
// gives the very file opened and checked; another name is opened in that
// folder, never followed, without waiting, and only when it is a regular file.
const char kThroughPrefix[] = "/vsivlmwalked/";

// The files open by the input road, by the descriptor of their folder.
struct WalkedFiles {
    std::mutex lock;
    std::map<int, std::pair<std::string, int>> open;  // folder fd -> (leaf, file fd)
};

WalkedFiles& Walked() {
    static WalkedFiles files;
    return files;
}

// The folder and name a name under the prefix stands for (GDAL hands the
// callbacks the name without it); false for any other.
bool SplitThrough(const char* name, int& folder, std::string& leaf) {
    if (name == nullptr) return false;
    const size_t n = sizeof kThroughPrefix - 1;
    const char* at = std::strncmp(name, kThroughPrefix, n) == 0 ? name + n : name;
    int fd = 0;
    int digits = 0;
    for (; *at >= '0' && *at <= '9' && digits < 9; ++at, ++digits) fd = fd * 10 + (*at - '0');
    if (digits == 0 || *at != '/') return false;
    leaf = at + 1;
    if (leaf.empty() || leaf == "." || leaf == ".." || leaf.find('/') != std::string::npos) return false;
    folder = fd;
    return true;
}

// The entry |leaf| beside a walked file, opened in its folder without
// waiting, a link followed by the input road's rule (a header or world file
// may be the user's own link to one kept elsewhere), and kept only when it is
// a regular file; -1 (errno set, and |why| the reason as a clause when
// given) otherwise.
int OpenBeside(int folder, const std::string& leaf, std::wstring* why) {
    vlm::CFd fd(::openat(folder, leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.Valid() && errno == ELOOP) {
        vlm::CWalkedName side;
        std::wstring refusal;
        const std::filesystem::path through = vlm::NameThrough(folder);
        if (through.empty() || !vlm::WalkName(through / leaf, vlm::WalkFor::Load, side, refusal)) {
            if (why) *why = refusal.empty() ? vlm::FromUtf8(std::strerror(errno)) : refusal;
            return -1;
        }
        fd.Reset(::openat(side.FolderFd(), side.Leaf().c_str(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    }
    struct stat st {};
    if (!fd.Valid() || ::fstat(fd.Get(), &st) != 0) {
        if (why) *why = vlm::FromUtf8(std::strerror(errno));
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        if (why) *why = vlm::TypeProblem(st.st_mode);
        errno = EINVAL;
        return -1;
    }
    return fd.Release();
}

// A descriptor of the name: a copy of the checked file's own for the layer's
// name, else the entry beside it (see OpenBeside). -1 (errno set) when the
// name is not a regular file of a walked folder.
int OpenThrough(const char* name) {
    int folder = -1;
    std::string leaf;
    if (!SplitThrough(name, folder, leaf)) {
        errno = ENOENT;
        return -1;
    }
    WalkedFiles& files = Walked();
    std::lock_guard<std::mutex> hold(files.lock);
    const auto found = files.open.find(folder);
    if (found == files.open.end()) {
        errno = ENOENT;
        return -1;
    }
    if (found->second.first == leaf) return ::fcntl(found->second.second, F_DUPFD_CLOEXEC, 0);
    return OpenBeside(folder, leaf, nullptr);
}

struct ThroughHandle {
    int fd = -1;
    vsi_l_offset at = 0;
    bool eof = false;
};

int ThroughStat(void*, const char* name, VSIStatBufL* buf, int) {
    const int fd = OpenThrough(name);
    if (fd < 0) return -1;
    const int got = ::fstat64(fd, buf);
    ::close(fd);
    return got;
}

void* ThroughOpen(void*, const char* name, const char* access) {
    // Read only: nothing is ever written beside an input.
    if (access == nullptr || std::strpbrk(access, "wa+") != nullptr) return nullptr;
    const int fd = OpenThrough(name);
    if (fd < 0) return nullptr;
    return new ThroughHandle{fd, 0, false};
}

vsi_l_offset ThroughTell(void* file) { return static_cast<ThroughHandle*>(file)->at; }

int ThroughSeek(void* file, vsi_l_offset offset, int whence) {
    auto* handle = static_cast<ThroughHandle*>(file);
    handle->eof = false;
    if (whence == SEEK_SET) {
        handle->at = offset;
    } else if (whence == SEEK_CUR) {
        handle->at += offset;
    } else {
        struct stat st {};
        if (::fstat(handle->fd, &st) != 0) return -1;
        handle->at = static_cast<vsi_l_offset>(st.st_size) + offset;
    }
    return 0;
}

size_t ThroughRead(void* file, void* buffer, size_t size, size_t count) {
    auto* handle = static_cast<ThroughHandle*>(file);
    if (size == 0 || count == 0) return 0;
    const size_t want = size * count;
    size_t got = 0;
    while (got < want) {
        const ssize_t n = ::pread(handle->fd, static_cast<char*>(buffer) + got, want - got,
                                  static_cast<off_t>(handle->at + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    handle->at += got;
    if (got < want) handle->eof = true;
    return got / size;
}

int ThroughEof(void* file) { return static_cast<ThroughHandle*>(file)->eof ? 1 : 0; }

int ThroughClose(void* file) {
    auto* handle = static_cast<ThroughHandle*>(file);
    const int closed = ::close(handle->fd);
    delete handle;
    return closed;
}

// Installs the file system once, before any name under it reaches GDAL.
void InstallThrough() {
    static std::once_flag once;
    std::call_once(once, [] {
        VSIFilesystemPluginCallbacksStruct* callbacks = VSIAllocFilesystemPluginCallbacksStruct();
        callbacks->stat = ThroughStat;
        callbacks->open = ThroughOpen;
        callbacks->tell = ThroughTell;
        callbacks->seek = ThroughSeek;
        callbacks->read = ThroughRead;
        callbacks->eof = ThroughEof;
        callbacks->close = ThroughClose;
        VSIInstallPluginHandler(kThroughPrefix, callbacks);
        VSIFreeFilesystemPluginCallbacksStruct(callbacks);
    });
}

}  // namespace

std::string LibraryName(const std::wstring& path) { return vlm::NarrowString(Absolute(path)); }

LibraryNameCheck CheckLibraryName(const std::wstring& path) { return CLibraryFile().Open(path); }

LibraryNameCheck CLibraryFile::Open(const std::wstring& path) {
    Unregister();
    m_Path = path;
    m_Name.clear();
    if (path.empty()) return {LibraryNameKind::kMissing, L"no file name is given"};
    const std::string absolute = LibraryName(path);
    if (MeantAsVirtual(path, absolute)) return {LibraryNameKind::kVirtual, kVirtualReason};
    std::wstring reason;
    switch (m_File.Open(Absolute(path), reason)) {
    case vlm::InputRead::Ok:
        break;
    case vlm::InputRead::Refused:
        return {LibraryNameKind::kNotRegular, reason};
    case vlm::InputRead::CannotOpen:
        // Only a name that is no file may be read as an address or a prefix.
        if (m_File.Error() == ENOENT || m_File.Error() == ENOTDIR) {
            if (HasScheme(path)) return {LibraryNameKind::kNetwork, kNetworkReason};
            if (HasDriverPrefix(path)) return {LibraryNameKind::kPrefix, kPrefixReason};
            return {LibraryNameKind::kMissing, reason};
        }
        return {LibraryNameKind::kNotRegular, reason};
    }
    InstallThrough();
    const int folder = m_File.Walked().FolderFd();
    {
        WalkedFiles& files = Walked();
        std::lock_guard<std::mutex> hold(files.lock);
        files.open[folder] = {m_File.Walked().Leaf(), m_File.Fd()};
    }
    m_Registered = folder;
    m_Name = kThroughPrefix + std::to_string(folder) + "/" + m_File.Walked().Leaf();
    return {LibraryNameKind::kPlainFile, std::wstring()};
}

CLibraryFile::~CLibraryFile() { Unregister(); }

std::string CLibraryFile::NativeName() const { return vlm::NameThrough(m_File.Fd()).native(); }

void CLibraryFile::Unregister() {
    if (m_Registered < 0) return;
    WalkedFiles& files = Walked();
    std::lock_guard<std::mutex> hold(files.lock);
    files.open.erase(m_Registered);
    m_Registered = -1;
}

std::wstring CLibraryFile::Changed(const vlm::InputIdentity& grid) const {
    return vlm::HoldToSeen(Absolute(m_Path), grid);
}

std::wstring CLibraryFile::Shown(const std::wstring& text) const {
    if (m_Registered < 0) return text;
    const std::wstring through = vlm::FromUtf8(kThroughPrefix + std::to_string(m_Registered));
    const std::wstring folder = vlm::FromPath(m_File.Walked().FolderShown());
    std::wstring shown = text;
    for (size_t at = shown.find(through); at != std::wstring::npos; at = shown.find(through, at + folder.size())) {
        // "<prefix>1" must not match the start of "<prefix>12".
        const size_t end = at + through.size();
        if (end < shown.size() && shown[end] != L'/') {
            at = end - folder.size();
            continue;
        }
        shown.replace(at, through.size(), folder);
    }
    return vlm::ShownThrough(shown, m_File.Fd(), vlm::ToPath(Absolute(m_Path)));
}

std::wstring CLibraryFile::BesideProblem(const std::string& leaf) const {
    if (m_Registered < 0 || leaf.empty() || leaf.find('/') != std::string::npos) return std::wstring();
    struct stat st {};
    if (::fstatat(m_Registered, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::wstring();
    std::wstring why;
    const int fd = OpenBeside(m_Registered, leaf, &why);
    if (fd >= 0) ::close(fd);
    return fd >= 0 ? std::wstring() : why;
}

std::wstring CLibraryFile::BesideShown(const std::string& leaf) const {
    return vlm::FromPath(m_File.Walked().FolderShown() / std::filesystem::path(leaf));
}

std::wstring LibraryNameProblem(const std::wstring& path) { return CheckLibraryName(path).reason; }

std::wstring LibraryTargetProblem(const std::wstring& path) {
    if (path.empty()) return L"no file name is given";
    return MeantAsVirtual(path, LibraryName(path)) ? kVirtualReason : std::wstring();
}

}  // namespace vlm_io
