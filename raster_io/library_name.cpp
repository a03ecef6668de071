// The gate between a layer's file name and GDAL (see library_name.h).
#include "library_name.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <algorithm>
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

}  // namespace

std::string LibraryName(const std::wstring& path) { return vlm::NarrowString(Absolute(path)); }

LibraryNameCheck CheckLibraryName(const std::wstring& path) { return CLibraryFile().Open(path); }

LibraryNameCheck CLibraryFile::Open(const std::wstring& path) {
    m_Folder.Withdraw();
    m_Path = path;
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
    m_Folder.Lend(m_File.Walked().FolderFd(), m_File.Walked().Leaf(), m_File.Fd(), m_File.Walked().FolderShown());
    return {LibraryNameKind::kPlainFile, std::wstring()};
}

std::string CLibraryFile::NativeName() const { return vlm::NameThrough(m_File.Fd()).native(); }

std::wstring CLibraryFile::Changed(const vlm::InputIdentity& grid) const {
    const std::wstring refused = m_Folder.SideRefused();
    if (!refused.empty()) return refused;
    vlm::InputIdentity seen = grid;
    seen.sides = m_Folder.SidesRead();
    return vlm::HoldToSeen(Absolute(m_Path), seen);
}

std::wstring CLibraryFile::Shown(const std::wstring& text) const {
    if (!m_Folder.Lent()) return text;
    const std::wstring through = vlm::FromUtf8(m_Folder.FolderName());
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
    if (!m_Folder.Lent() || leaf.empty() || leaf.find('/') != std::string::npos) return std::wstring();
    const std::wstring twins = m_Folder.Twins(leaf);
    if (!twins.empty()) return twins;
    const int folder = m_File.Walked().FolderFd();
    struct stat st {};
    if (::fstatat(folder, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::wstring();
    std::wstring why;
    const int fd = CLibraryFolder::OpenBeside(folder, leaf, m_File.Walked().FolderShown(), st, why);
    if (fd >= 0) ::close(fd);
    return fd >= 0 ? std::wstring() : why;
}

std::vector<std::string> CLibraryFile::BesideNamed(const std::vector<std::string>& names) const {
    std::vector<std::string> found;
    for (const std::string& name : names) {
        const std::string entry = m_Folder.EntryFor(name);
        if (!entry.empty() && std::find(found.begin(), found.end(), entry) == found.end()) found.push_back(entry);
    }
    return found;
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
