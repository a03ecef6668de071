// GDAL opens files by name, the map's own and the side files beside it (a
// header, a world file, its metadata), and a name opened anew could meet
// whatever was put under it since; here GDAL's names lead to what a walk holds.
#include "library_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include <cpl_string.h>
#include <cpl_vsi.h>

#include "vlm_core/fdchores.h"
#include "vlm_core/inputfile.h"
#include "vlm_core/pathwalk.h"
#include "vlm_core/textconv.h"

namespace vlm_io {

namespace {

// Names under this file system are "<prefix><folder descriptor>/<leaf>".
// The map's own leaf gives the very file opened and checked; another leaf is
// opened in that folder (see CLibraryFolder::OpenBeside). Nothing else is
// reached through it: no folder below, no name out of it.
const char kPrefix[] = "/vsivlmwalked/";

// A folder's entries by their name in small letters, in the listing's order
// for each (GDAL takes the first of a listing that matches a name), sorted
// so that the entries named after a map are found without a walk of them all.
struct FolderNames {
    std::map<std::string, std::vector<std::string>> by_lower;
    bool listed = false;   // false when the folder could not be listed
    int64_t changed = -1;  // the folder's last change when listed (see LastChange)
};

// A folder lent to GDAL, and what GDAL read through it.
struct Loan {
    std::string leaf;
    int file = -1;
    std::filesystem::path shown;
    std::shared_ptr<const FolderNames> names;  // taken when first needed
    std::map<std::string, vlm::FileStamp> sides;
    std::wstring refused;
};

struct Loans {
    std::mutex lock;
    std::map<int, Loan> lent;  // by the folder's descriptor
    // The listings taken during the check or run under way (see
    // vlm::InputScopeSerial), by folder: a batch of thousands of maps in one
    // folder lists it once for the check and once for the run.
    uint64_t serial = 0;
    std::map<std::pair<dev_t, ino_t>, std::shared_ptr<const FolderNames>> listings;
    std::map<std::pair<dev_t, ino_t>, std::shared_ptr<const FolderNames>> settled;
};

Loans& Loaned() {
    static Loans loans;
    return loans;
}

// The folder and leaf a name stands for (GDAL may hand the callbacks the
// name with the prefix or without it); an empty leaf for the folder itself.
bool Split(const char* name, int& folder, std::string& leaf) {
    if (name == nullptr) return false;
    const size_t n = sizeof kPrefix - 1;
    const char* at = std::strncmp(name, kPrefix, n) == 0 ? name + n : name;
    int fd = 0;
    int digits = 0;
    for (; *at >= '0' && *at <= '9' && digits < 9; ++at, ++digits) fd = fd * 10 + (*at - '0');
    if (digits == 0 || (*at != '/' && *at != '\0')) return false;
    leaf = *at == '/' ? at + 1 : "";
    if (leaf == "." || leaf == ".." || leaf.find('/') != std::string::npos) return false;
    folder = fd;
    return true;
}

std::string Lower(std::string name) {
    for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return name;
}

std::string Upper(std::string name) {
    for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return name;
}

// When the folder last changed (its entries: the later of its modification
// and change times, in nanoseconds), read fresh from the disk, never from an
// attribute cache a network disk may keep stale; -1 when it cannot be read.
int64_t LastChange(int folder, std::pair<dev_t, ino_t>& key) {
    struct stat st {};
    if (vlm::FreshStat(folder, st) != 0) return -1;
    key = {st.st_dev, st.st_ino};
    const auto ns = [](const struct timespec& t) {
        return static_cast<int64_t>(t.tv_sec) * 1000000000 + static_cast<int64_t>(t.tv_nsec);
    };
    return std::max(ns(st.st_mtim), ns(st.st_ctim));
}

int64_t Now() {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + static_cast<int64_t>(now.tv_nsec);
}

// A folder's time stamps are coarse (a clock tick, seconds on some disks): a
// listing taken less than this after the folder's last change may miss a
// change of the same stamp, and is not kept beyond the loan.
const int64_t kSettledNs = 2000000000;

// The names in the folder of |loan|, listed once for the loan, once for the
// check or run under way, and between them once for as long as a folder
// that had settled when it was listed does not change.
std::shared_ptr<const FolderNames> NamesOf(Loans& loans, int folder, Loan& loan) {
    if (loan.names) return loan.names;
    const uint64_t serial = vlm::InputScopeSerial();
    if (serial != loans.serial) {
        loans.listings.clear();
        loans.serial = serial;
    }
    std::pair<dev_t, ino_t> key;
    const int64_t changed = LastChange(folder, key);
    if (changed >= 0 && serial != 0) {
        const auto listed = loans.listings.find(key);
        if (listed != loans.listings.end()) return loan.names = listed->second;
    } else if (changed >= 0) {
        const auto listed = loans.settled.find(key);
        if (listed != loans.settled.end() && listed->second->changed == changed) return loan.names = listed->second;
    }
    auto names = std::make_shared<FolderNames>();
    names->changed = changed;
    const int64_t listed_at = Now();
    std::vector<std::string> listing;
    names->listed = vlm::ListFolder(folder, listing);
    for (const std::string& entry : listing) names->by_lower[Lower(entry)].push_back(entry);
    if (changed >= 0 && serial != 0) {
        loans.listings[key] = names;
    } else if (changed >= 0 && listed_at - changed > kSettledNs) {
        // A batch may name maps in any number of folders: the kept listings stay few.
        if (loans.settled.size() >= 64) loans.settled.clear();
        loans.settled[key] = names;
    }
    return loan.names = names;
}

// The letter case of a name's letters; a name of no letters is in any.
enum class LetterCase { kAny, kSmall, kCapitals, kMixed };
LetterCase CaseOf(const std::string& name) {
    const bool small = name == Lower(name);
    const bool capitals = name == Upper(name);
    if (small && capitals) return LetterCase::kAny;
    return small ? LetterCase::kSmall : capitals ? LetterCase::kCapitals : LetterCase::kMixed;
}

std::string StemOf(const std::string& leaf) {
    const size_t dot = leaf.rfind('.');
    return dot == std::string::npos ? leaf : leaf.substr(0, dot);
}

// How near the entry |entry| stands to the name GDAL asks for a side file
// of the map |leaf| (whose name without its extension is |stem|): GDAL asks
// for the map's name, or its stem, in its own letter case followed by the
// side file's ending, and takes the first entry of a listing that matches
// in any letter case. The map's own case is that of its extension too: an
// ending in capitals comes first for "a.TIF" ("a.TFW"), one in small letters
// for "a.tif" (and for an extension of mixed or no letters, as GDAL tries
// small letters first where it lists nothing). 0 and 1 are the map's whole
// name with an ending in its own case and in the other, 2 with an ending of
// mixed letter case; 3 to 5 the same of its stem; kOtherCase a name in
// another letter case. Entries of one name in small letters share a rank
// only at 2, 5 and kOtherCase.
const int kOtherCase = 6;
int NearnessTo(const std::string& entry, const std::string& leaf, const std::string& stem) {
    const LetterCase own =
        CaseOf(leaf.substr(stem.size())) == LetterCase::kCapitals ? LetterCase::kCapitals : LetterCase::kSmall;
    for (const std::string* prefix : {&leaf, &stem}) {
        if (entry.size() < prefix->size() || entry.compare(0, prefix->size(), *prefix) != 0) continue;
        const LetterCase ending = CaseOf(entry.substr(prefix->size()));
        const int base = prefix == &leaf ? 0 : 3;
        if (ending == own || ending == LetterCase::kAny) return base;
        return ending == LetterCase::kMixed ? base + 2 : base + 1;
    }
    return kOtherCase;
}

// Whether the ending of |entry| after the name or the stem of the map |leaf|
// is in the very letter case of the map's extension: small letters for
// "a.tif", mixed ones for "a.Tif".
bool EndingInExtensionsCase(const std::string& entry, const std::string& leaf) {
    const std::string stem = StemOf(leaf);
    for (const std::string* prefix : {&leaf, &stem}) {
        if (entry.size() < prefix->size() || entry.compare(0, prefix->size(), *prefix) != 0) continue;
        const LetterCase ending = CaseOf(entry.substr(prefix->size()));
        return ending == LetterCase::kAny || ending == CaseOf(leaf.substr(stem.size()));
    }
    return false;
}

// Whether the entry |entry|, |mine| near to the map |leaf|, is the side file
// of its twin |twin| rather than the map's: it stands nearer to the twin,
// or as near with its ending in the letter case of the twin's extension and
// not of the map's. GDAL would read "a.tfw" beside "a.tif" or "a.Tif" alone;
// beside both it is "a.tif"'s, and twins never share a file.
bool NearerToTwin(const std::string& entry, const std::string& twin, const std::string& leaf, int mine) {
    if (twin == leaf) return false;
    const int theirs = NearnessTo(entry, twin, StemOf(twin));
    return theirs < mine || (theirs == mine && theirs != kOtherCase && EndingInExtensionsCase(entry, twin) &&
                             !EndingInExtensionsCase(entry, leaf));
}

// The twin of the map (an entry whose name is the map's in another letter
// case, the extension's included) that the entry |entry| of the listing
// |names| is the side file of: one that stands nearer to it than the map
// does. Such an entry is the twin's, never the map's, even where the map
// has none of its own ("a.tif" with "a.wld" beside "A.tif" with "A.TFW":
// GDAL asks for a ".tfw" before a ".wld", in any letter case; "a.tfw"
// beside "a.tif" is not the side file of "a.TIF"). Empty when none is.
std::string TwinOwning(const FolderNames& names, const Loan& loan, const std::string& entry) {
    if (!names.listed) return std::string();
    const auto twins = names.by_lower.find(Lower(loan.leaf));
    if (twins == names.by_lower.end()) return std::string();
    const int mine = NearnessTo(entry, loan.leaf, StemOf(loan.leaf));
    for (const std::string& twin : twins->second)
        if (NearerToTwin(entry, twin, loan.leaf, mine)) return twin;
    return std::string();
}

// The twin of the map that the entry |entry| of the folder open as
// |folder|, one that cannot be listed, is the side file of (see
// TwinOwning): the twins it could belong to are looked up by name, a few at
// most ("a.bil" for "a.hdr" beside the map "A.bil", "a.tif" for "a.tfw"
// beside the map "a.TIF"), never by a listing. Empty when none is.
std::string TwinOwningUnlisted(int folder, const Loan& loan, const std::string& entry) {
    const std::string stem = StemOf(loan.leaf);
    const int mine = NearnessTo(entry, loan.leaf, stem);
    if (mine == 0) return std::string();
    std::vector<std::string> twins;
    if (entry.size() >= loan.leaf.size()) twins.push_back(entry.substr(0, loan.leaf.size()));
    if (entry.size() >= stem.size()) {
        const std::string ending = loan.leaf.substr(stem.size());
        for (const std::string& as : {ending, Lower(ending), Upper(ending)})
            twins.push_back(entry.substr(0, stem.size()) + as);
    }
    for (const std::string& twin : twins) {
        struct stat st {};
        if (Lower(twin) == Lower(loan.leaf) && NearerToTwin(entry, twin, loan.leaf, mine) &&
            ::fstatat(folder, twin.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            return twin;
    }
    return std::string();
}

// The entries of the listing |names| named |leaf| in any letter case but
// its twins' own, the one GDAL is to take first: nearest to the map's own
// name.
std::vector<std::string> EntriesNamed(const FolderNames& names, const Loan& loan, const std::string& leaf) {
    const auto found = names.by_lower.find(Lower(leaf));
    if (found == names.by_lower.end()) return {};
    std::vector<std::string> entries;
    for (const std::string& entry : found->second)
        if (TwinOwning(names, loan, entry).empty()) entries.push_back(entry);
    const std::string stem = StemOf(loan.leaf);
    std::stable_sort(entries.begin(), entries.end(), [&](const std::string& a, const std::string& b) {
        return NearnessTo(a, loan.leaf, stem) < NearnessTo(b, loan.leaf, stem);
    });
    return entries;
}

// The side files GDAL's open takes from a folder's listing in any letter
// case (a GeoTIFF's world files, overviews, mask and image metadata; an
// ESRI grid's header, or a raw grid's), by their ending after the map's stem
// or its whole name. Every other one GDAL asks for by names it forms from
// the map's (a ".prj", ".clr", ".stx" or ".rep" beside an ESRI grid as
// formed, in capitals, in small letters; overviews, a mask or a world file
// beside one with the ending in small letters, then in capitals; a PAM
// ".aux.xml" as formed only), and it takes the first that stands there
// whatever stands in other cases. Found by watching which names GDAL's open
// asks for and reads beside maps of each format.
struct ListedSide {
    const char* ending;  // in small letters
    bool after_whole_name;
    bool header;  // GDAL opens no grid of the format without it
};
const ListedSide kListedSides[] = {
    {".hdr", false, true}, {".hdr", true, true}, {".wld", false, false}, {".ovr", true, false},
    {".msk", true, false}, {".imd", false, false}, {".rpb", false, false}, {".tab", false, false},
    {".xml", false, false},
};

// Whether GDAL takes the side file |leaf| of the map from a listing in any
// letter case (a header, where |header|), else by a name it forms.
bool MatchedInListing(const Loan& loan, const std::string& leaf, bool header = false) {
    const std::string name = Lower(leaf);
    const std::string whole = Lower(loan.leaf);
    const std::string stem = Lower(StemOf(loan.leaf));
    for (const ListedSide& side : kListedSides)
        if ((side.header || !header) && name == (side.after_whole_name ? whole : stem) + side.ending) return true;
    // World files named after the extension: its first and last letters and
    // a "w", or the whole of it and a "w" (".tfw", ".tifw" beside a ".tif").
    const std::string extension = whole.substr(std::min(whole.size(), stem.size() + 1));
    return !header && extension.size() >= 2 &&
           (name == stem + "." + extension.front() + extension.back() + "w" || name == stem + "." + extension + "w");
}

// Why the side file |leaf| of the map cannot be told: GDAL takes it from a
// listing in any letter case, and the two entries of its name nearest to
// the map's own stand equally near, in other letter cases than the map's,
// or in the map's own name with endings of mixed letter case, so that
// nothing says which belongs to this map (twins of one name in two cases
// each read their own). A side file GDAL asks for by names it forms is
// never in doubt: it takes the first of those that stands there. As a
// clause; empty when it can be told.
std::wstring TwinsProblem(const FolderNames& names, const Loan& loan, const std::string& leaf) {
    if (!names.listed || !MatchedInListing(loan, leaf)) return std::wstring();
    const std::vector<std::string> entries = EntriesNamed(names, loan, leaf);
    const std::string stem = StemOf(loan.leaf);
    if (entries.size() < 2) return std::wstring();
    const int nearest = NearnessTo(entries[0], loan.leaf, stem);
    if (NearnessTo(entries[1], loan.leaf, stem) != nearest) return std::wstring();
    const auto shown = [&loan](const std::string& entry) {
        return vlm::EscapeControls(vlm::FromPath(loan.shown / entry));
    };
    // The name GDAL asks for first: the map's own, the ending in its case.
    const std::string& own = Lower(leaf).compare(0, loan.leaf.size(), Lower(loan.leaf)) == 0 ? loan.leaf : stem;
    const std::string ending = leaf.substr(std::min(own.size(), leaf.size()));
    const bool capitals = CaseOf(loan.leaf.substr(stem.size())) == LetterCase::kCapitals;
    const std::string first = own + (capitals ? Upper(ending) : Lower(ending));
    return vlm::wfmt(L"GDAL reads a file named %s with it in any letter case, and both %s and %s stand beside it, "
                     L"%s, so that nothing tells which of them is the map's: rename the one that belongs to this map "
                     L"to %s",
                     vlm::EscapeControls(vlm::FromUtf8(leaf)), shown(entries[0]), shown(entries[1]),
                     nearest == kOtherCase ? L"neither in the map's own letter case"
                                           : L"both of the map's own name with endings of mixed letter case",
                     vlm::EscapeControls(vlm::FromUtf8(first)));
}

// The entry of the folder named |leaf| in any letter case that GDAL takes
// for a raw grid's header: where the folder is listed, the one nearest to
// the map's own name (see NearnessTo), else the first of the names GDAL then
// tries (as given, in capitals, in small letters). Empty when no entry has
// the name.
std::string EntryInAnyCase(Loans& loans, int folder, Loan& loan, const std::string& leaf) {
    const std::shared_ptr<const FolderNames> names = NamesOf(loans, folder, loan);
    if (names->listed) {
        const std::vector<std::string> entries = EntriesNamed(*names, loan, leaf);
        return entries.empty() ? std::string() : entries.front();
    }
    for (const std::string& tried : {leaf, Upper(leaf), Lower(leaf)}) {
        struct stat st {};
        if (::fstatat(folder, tried.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            TwinOwningUnlisted(folder, loan, tried).empty())
            return tried;
    }
    return std::string();
}

// Why GDAL found no header for the map where one stands there as a twin's
// own only ("A.HDR" beside "a.bil" and "A.bil"), as a clause naming both
// maps; empty where the map has a header of its own or no twin has one.
std::wstring TwinsHeader(Loans& loans, int folder, Loan& loan) {
    const std::string stem = StemOf(loan.leaf);
    std::vector<std::string> headers;
    for (const ListedSide& side : kListedSides)
        if (side.header) headers.push_back((side.after_whole_name ? loan.leaf : stem) + side.ending);
    for (const std::string& header : headers)
        if (!EntryInAnyCase(loans, folder, loan, header).empty()) return std::wstring();
    const std::shared_ptr<const FolderNames> names = NamesOf(loans, folder, loan);
    for (const std::string& header : headers) {
        std::vector<std::string> standing;
        if (names->listed) {
            const auto found = names->by_lower.find(Lower(header));
            if (found != names->by_lower.end()) standing = found->second;
        } else {
            standing = {header, Upper(header), Lower(header)};
        }
        for (const std::string& entry : standing) {
            const std::string twin =
                names->listed ? TwinOwning(*names, loan, entry) : TwinOwningUnlisted(folder, loan, entry);
            struct stat st {};
            if (twin.empty() || ::fstatat(folder, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            // Where GDAL lists nothing it tries the header's name as formed,
            // in capitals and in small letters only: a header of the map's
            // own in another case ("a.HDR" for "a.BIL") is none of those.
            const std::string& ending = header.substr(stem.size());
            const std::string own = stem + (CaseOf(loan.leaf.substr(stem.size())) == LetterCase::kCapitals
                                                ? Upper(ending)
                                                : Lower(ending));
            if (!names->listed && ::fstatat(folder, own.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
                return vlm::wfmt(L"the header %s beside it belongs to the map %s, its name in another letter case, "
                                 L"and its own header %s is not one GDAL finds in a folder it cannot list, where it "
                                 L"looks for %s and %s only",
                                 vlm::EscapeControls(vlm::FromPath(loan.shown / entry)),
                                 vlm::EscapeControls(vlm::FromPath(loan.shown / twin)),
                                 vlm::EscapeControls(vlm::FromUtf8(own)), vlm::EscapeControls(vlm::FromUtf8(header)),
                                 vlm::EscapeControls(vlm::FromUtf8(Upper(header))));
            return vlm::wfmt(L"the header %s beside it belongs to the map %s, its name in another letter case, and "
                             L"%s has no header of its own",
                             vlm::EscapeControls(vlm::FromPath(loan.shown / entry)),
                             vlm::EscapeControls(vlm::FromPath(loan.shown / twin)),
                             vlm::EscapeControls(vlm::FromUtf8(loan.leaf)));
        }
    }
    return std::wstring();
}

// What GDAL is shown of the folder lent for the map |loan|: the entries
// whose names, in any letter case, are the map's name without its extension
// or begin with it and a dot, as every side file GDAL looks for is named (a
// header, a world file, overviews, a mask, its metadata). Given them, GDAL
// matches a side file as it does in a folder it lists itself, whatever the
// folder holds besides: in any letter case where its open does so (a header,
// a world file, overviews, a mask), by its exact name where it does so (a
// PAM ".aux.xml", an ".aux"); the name it then opens is taken as it stands.
// GDAL takes the first entry that matches: the entries nearest to the map's
// own name come first, so that of twins "a.tif" and "A.tif" each reads its
// own world file, never the one its listing happens to give first; a twin's
// own side files are not shown at all.
// Null when the folder cannot be listed: GDAL then tries its few names one
// by one, as it does in such a folder.
char** SiblingsOf(Loans& loans, int folder, Loan& loan) {
    const std::shared_ptr<const FolderNames> names = NamesOf(loans, folder, loan);
    if (!names->listed) return nullptr;
    const std::string own_stem = StemOf(loan.leaf);
    const std::string stem = Lower(own_stem);
    std::vector<std::string> entries;
    for (auto it = names->by_lower.lower_bound(stem); it != names->by_lower.end(); ++it) {
        if (it->first.compare(0, stem.size(), stem) != 0) break;
        if (it->first.size() > stem.size() && it->first[stem.size()] != '.') continue;
        for (const std::string& entry : it->second)
            if (TwinOwning(*names, loan, entry).empty()) entries.push_back(entry);
    }
    std::stable_sort(entries.begin(), entries.end(), [&](const std::string& a, const std::string& b) {
        return NearnessTo(a, loan.leaf, own_stem) < NearnessTo(b, loan.leaf, own_stem);
    });
    CPLStringList siblings;
    for (const std::string& entry : entries) siblings.AddString(entry.c_str());
    // A list of nothing would be taken for no list.
    if (siblings.empty()) siblings.AddString(loan.leaf.c_str());
    return siblings.StealList();
}

// A descriptor for the name: a copy of the checked file's own for the map's
// leaf, else the side file beside it, noted as read (or as refused). -1
// (errno set) when the name is not a regular file GDAL may read.
int OpenThrough(const char* name) {
    int folder = -1;
    std::string leaf;
    if (!Split(name, folder, leaf) || leaf.empty()) {
        errno = ENOENT;
        return -1;
    }
    Loans& loans = Loaned();
    std::lock_guard<std::mutex> hold(loans.lock);
    const auto found = loans.lent.find(folder);
    if (found == loans.lent.end()) {
        errno = ENOENT;
        return -1;
    }
    Loan& loan = found->second;
    if (loan.leaf == leaf) return ::fcntl(loan.file, F_DUPFD_CLOEXEC, 0);
    // A side file is opened by the name GDAL asks for, as it stands: GDAL
    // itself picks the entry of the listing it matches (see SiblingsOf).
    const std::string& entry = leaf;
    // A twin's own side file is as good as absent, also where GDAL tries a
    // name in capitals of its own accord (a ".prj" beside a header).
    const std::shared_ptr<const FolderNames> names = NamesOf(loans, folder, loan);
    if (!(names->listed ? TwinOwning(*names, loan, entry) : TwinOwningUnlisted(folder, loan, entry)).empty()) {
        errno = ENOENT;
        return -1;
    }
    // A name no entry bears is one GDAL asks for by its own exact name (a PAM
    // ".aux.xml"), not one it took from the listing in any letter case: the
    // disk answers it as it does GDAL, and entries of other cases are no
    // candidates to tell apart.
    const bool listed_name = [&] {
        const auto found = names->by_lower.find(Lower(entry));
        return found != names->by_lower.end() &&
               std::find(found->second.begin(), found->second.end(), entry) != found->second.end();
    }();
    std::wstring why = names->listed && !listed_name ? std::wstring() : TwinsProblem(*names, loan, entry);
    if (!why.empty()) {
        if (loan.refused.empty()) loan.refused = why;
        errno = EACCES;
        return -1;
    }
    struct stat st {};
    const int fd = CLibraryFolder::OpenBeside(folder, entry, loan.shown, st, why);
    if (fd >= 0) {
        loan.sides[entry] = vlm::StampOf(st);
        return fd;
    }
    const int err = errno;
    // What stands there but is no file is as good as absent (GDAL reads no
    // side file but a regular one); what another user can have put there
    // refuses the map.
    const bool doubted = err == EPERM;
    if (doubted && loan.refused.empty())
        loan.refused = vlm::wfmt(L"GDAL reads the file %s with it, and %s",
                                 vlm::EscapeControls(vlm::FromPath(loan.shown / entry)), why);
    errno = doubted ? EACCES : err;
    return -1;
}

// GDAL's status of an open file, as the disk holds it now: a size or time
// cached by a FUSE or network disk would not be the file's.
int StatOpen(int fd, VSIStatBufL* buf) {
    struct stat st {};
    if (vlm::FreshStat(fd, st) != 0) return -1;
    *buf = {};
    buf->st_dev = st.st_dev;
    buf->st_ino = st.st_ino;
    buf->st_mode = st.st_mode;
    buf->st_nlink = st.st_nlink;
    buf->st_uid = st.st_uid;
    buf->st_gid = st.st_gid;
    buf->st_rdev = st.st_rdev;
    buf->st_size = st.st_size;
    buf->st_blksize = st.st_blksize;
    buf->st_blocks = st.st_blocks;
    buf->st_atim = st.st_atim;
    buf->st_mtim = st.st_mtim;
    buf->st_ctim = st.st_ctim;
    return 0;
}

struct Handle {
    int fd = -1;
    vsi_l_offset at = 0;
    bool eof = false;
};

// GDAL lists the folder of a map to find its side files (see SiblingsOf).
char** ReadDir(void*, const char* name, int) {
    int folder = -1;
    std::string leaf;
    if (!Split(name, folder, leaf) || !leaf.empty()) return nullptr;
    Loans& loans = Loaned();
    std::lock_guard<std::mutex> hold(loans.lock);
    const auto found = loans.lent.find(folder);
    return found == loans.lent.end() ? nullptr : SiblingsOf(loans, folder, found->second);
}

int Stat(void*, const char* name, VSIStatBufL* buf, int) {
    int folder = -1;
    std::string leaf;
    if (Split(name, folder, leaf) && leaf.empty()) {
        std::lock_guard<std::mutex> hold(Loaned().lock);
        if (Loaned().lent.count(folder) == 0) return -1;
        return StatOpen(folder, buf);
    }
    const int fd = OpenThrough(name);
    if (fd < 0) return -1;
    const int got = StatOpen(fd, buf);
    ::close(fd);
    return got;
}

void* Open(void*, const char* name, const char* access) {
    // Read only: nothing is ever written beside an input.
    if (access == nullptr || std::strpbrk(access, "wa+") != nullptr) return nullptr;
    const int fd = OpenThrough(name);
    if (fd < 0) return nullptr;
    return new Handle{fd, 0, false};
}

vsi_l_offset Tell(void* file) { return static_cast<Handle*>(file)->at; }

int Seek(void* file, vsi_l_offset offset, int whence) {
    auto* handle = static_cast<Handle*>(file);
    handle->eof = false;
    if (whence == SEEK_SET) {
        handle->at = offset;
    } else if (whence == SEEK_CUR) {
        handle->at += offset;
    } else {
        struct stat st {};
        if (vlm::FreshStat(handle->fd, st) != 0) return -1;
        handle->at = static_cast<vsi_l_offset>(st.st_size) + offset;
    }
    return 0;
}

size_t Read(void* file, void* buffer, size_t size, size_t count) {
    auto* handle = static_cast<Handle*>(file);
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

int Eof(void* file) { return static_cast<Handle*>(file)->eof ? 1 : 0; }

int Close(void* file) {
    auto* handle = static_cast<Handle*>(file);
    const int closed = ::close(handle->fd);
    delete handle;
    return closed;
}

// Installs the file system once, before any name under it reaches GDAL.
void Install() {
    static std::once_flag once;
    std::call_once(once, [] {
        VSIFilesystemPluginCallbacksStruct* callbacks = VSIAllocFilesystemPluginCallbacksStruct();
        callbacks->stat = Stat;
        callbacks->open = Open;
        callbacks->tell = Tell;
        callbacks->seek = Seek;
        callbacks->read = Read;
        callbacks->eof = Eof;
        callbacks->close = Close;
        callbacks->read_dir = ReadDir;
        VSIInstallPluginHandler(kPrefix, callbacks);
        VSIFreeFilesystemPluginCallbacksStruct(callbacks);
        // GDAL's open lists the folder, which shows it only the entries named
        // after the map (see SiblingsOf), however many the folder holds.
        VSISetPathSpecificOption(kPrefix, "GDAL_DISABLE_READDIR_ON_OPEN", "NO");
    });
}

// Whether nobody but the user or root can have put |st| in the folder open
// as |folder|; else false with |why| and errno EPERM.
bool Undoubted(int folder, const std::filesystem::path& shown, const struct stat& st, std::wstring& why) {
    struct stat holder {};
    if (vlm::FreshStat(folder, holder) != 0) {
        why = vlm::FromUtf8(std::strerror(errno));
        return false;
    }
    why = vlm::SideFileDoubt(folder, holder, st, shown);
    if (why.empty()) return true;
    why += L"; a file read with a map is read only where nobody but you can have put it: remove that file, or copy "
           L"the map into a folder of your own";
    errno = EPERM;
    return false;
}

}  // namespace

int CLibraryFolder::OpenBeside(int folderFd, const std::string& leaf, const std::filesystem::path& shown,
                               struct stat& st, std::wstring& why) {
    vlm::CFd fd(vlm::OpenRegularLeaf(folderFd, leaf, st));
    if (!fd.Valid() && errno == ELOOP) {
        // A header or world file may be the user's own link to one kept elsewhere.
        vlm::CWalkedName side;
        std::wstring refusal;
        const std::filesystem::path through = vlm::NameThrough(folderFd);
        if (through.empty() || !vlm::WalkName(through / leaf, vlm::WalkFor::Load, side, refusal)) {
            const int err = errno;
            why = refusal.empty() ? vlm::FromUtf8(std::strerror(err)) : vlm::ShownThrough(refusal, folderFd, shown);
            errno = err;
            return -1;
        }
        fd.Reset(vlm::OpenRegularLeaf(side.FolderFd(), side.Leaf(), st));
        if (fd.Valid() && !Undoubted(side.FolderFd(), side.FolderShown(), st, why)) return -1;
    } else if (fd.Valid() || errno == EISDIR || errno == EINVAL) {
        // Another user's entry is doubted whatever it is.
        const int err = errno;
        struct stat entry = st;
        if (!fd.Valid() && vlm::FreshStatAt(folderFd, leaf, entry) != 0) entry = st;
        if (!Undoubted(folderFd, shown, entry, why)) return -1;
        errno = err;
    }
    if (!fd.Valid()) {
        const int err = errno;
        why = err == EISDIR || err == EINVAL ? vlm::TypeProblem(st.st_mode) : vlm::FromUtf8(std::strerror(err));
        errno = err;
        return -1;
    }
    return fd.Release();
}

CLibraryFolder::~CLibraryFolder() { Withdraw(); }

void CLibraryFolder::Lend(int folderFd, const std::string& leaf, int fileFd, const std::filesystem::path& shown) {
    Withdraw();
    Install();
    Loan loan;
    loan.leaf = leaf;
    loan.file = fileFd;
    loan.shown = shown;
    {
        std::lock_guard<std::mutex> hold(Loaned().lock);
        Loaned().lent[folderFd] = std::move(loan);
    }
    m_Folder = folderFd;
    m_Name = FolderName() + "/" + leaf;
}

void CLibraryFolder::Withdraw() {
    if (m_Folder < 0) return;
    std::lock_guard<std::mutex> hold(Loaned().lock);
    Loaned().lent.erase(m_Folder);
    m_Folder = -1;
    m_Name.clear();
}

std::string CLibraryFolder::FolderName() const { return kPrefix + std::to_string(m_Folder); }

std::map<std::string, vlm::FileStamp> CLibraryFolder::SidesRead() const {
    std::lock_guard<std::mutex> hold(Loaned().lock);
    const auto found = Loaned().lent.find(m_Folder);
    return found == Loaned().lent.end() ? std::map<std::string, vlm::FileStamp>() : found->second.sides;
}

std::wstring CLibraryFolder::SideRefused() const {
    std::lock_guard<std::mutex> hold(Loaned().lock);
    const auto found = Loaned().lent.find(m_Folder);
    return found == Loaned().lent.end() ? std::wstring() : found->second.refused;
}

std::wstring CLibraryFolder::WhyNotOpened() const {
    Loans& loans = Loaned();
    std::lock_guard<std::mutex> hold(loans.lock);
    const auto found = loans.lent.find(m_Folder);
    if (found == loans.lent.end()) return std::wstring();
    if (!found->second.refused.empty()) return found->second.refused;
    return TwinsHeader(loans, m_Folder, found->second);
}

std::string CLibraryFolder::EntryFor(const std::string& leaf) const {
    if (leaf.empty() || leaf.find('/') != std::string::npos || leaf == "." || leaf == "..") return std::string();
    Loans& loans = Loaned();
    std::lock_guard<std::mutex> hold(loans.lock);
    const auto found = loans.lent.find(m_Folder);
    return found == loans.lent.end() ? std::string() : EntryInAnyCase(loans, m_Folder, found->second, leaf);
}

std::wstring CLibraryFolder::Twins(const std::string& leaf) const {
    if (leaf.empty() || leaf.find('/') != std::string::npos || leaf == "." || leaf == "..") return std::wstring();
    Loans& loans = Loaned();
    std::lock_guard<std::mutex> hold(loans.lock);
    const auto found = loans.lent.find(m_Folder);
    if (found == loans.lent.end()) return std::wstring();
    return TwinsProblem(*NamesOf(loans, m_Folder, found->second), found->second, leaf);
}

bool CLibraryFolder::ReadBeside(const std::string& leaf, size_t max_bytes, std::string& bytes,
                                std::wstring* why) const {
    bytes.clear();
    if (why) why->clear();
    if (m_Folder < 0 || leaf.empty()) return false;
    vlm::CFd fd(OpenThrough((FolderName() + "/" + leaf).c_str()));
    if (!fd.Valid()) return false;
    const int err = vlm::ReadRestOf(fd.Get(), max_bytes, bytes);
    if (err != 0 && why) {
        *why = err == EFBIG ? vlm::wfmt(L"it is larger than %s MiB, the most the program reads of such a file",
                                        vlm::FromUtf8(std::to_string(max_bytes >> 20)))
                            : vlm::FromUtf8(std::strerror(err));
    }
    return err == 0;
}

}  // namespace vlm_io
