// Writing a raster in a private folder beside the inputs and renaming it out
// when whole (see outputraster.h).
#include "outputraster.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "fdchores.h"
#include "outputfiles.h"
#include "pathwalk.h"
#include "privatefolder.h"
#include "publish.h"
#include "publish_hold.h"
#include "session.h"
#include "textconv.h"
#include "vlm_services.h"

namespace fs = std::filesystem;

namespace vlm {

namespace {

// Names taken meanwhile before a save gives up.
const int32_t MAX_RENAMES = 1000;

// The names |work| holds (its run's mark aside), shortest first.
std::vector<std::string> NamesShortestFirst(const CPrivateFolder& work) {
    std::vector<std::string> names;
    if (!work.List(names)) names.clear();
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return names;
}

// Why what stands at a raster's name |shown| cannot be replaced by the save,
// which then leaves it as it is; empty for a file or a link.
std::wstring StandingRefusal(const struct stat& st, const std::wstring& shown) {
    if (S_ISDIR(st.st_mode)) return wfmt(L"'%s' is a folder, not a raster; it is left as it is.", shown);
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
        return wfmt(L"'%s' is not a regular file; it is left as it is.", shown);
    return std::wstring();
}

// Gives every file |work| holds its real name beside |path|, the raster
// itself last (see SaveRasterWhole); |result| says how it went.
void PlaceWritten(const std::wstring& path, bool keepEarlier, const std::function<std::wstring()>& nextName,
                  const std::string& leaf, const CPrivateFolder& work, RasterSaveResult& result) {
    const fs::path target = ToPath(path);
    const fs::path folder = target.parent_path();
    // What the driver wrote: the raster, with its extension, and side files.
    std::vector<std::string> names = NamesShortestFirst(work);
    if (names.empty()) return;
    // The raster is the shortest name that begins with the leaf; it takes its
    // name last, once its side files stand beside it.
    auto raster = std::find_if(names.begin(), names.end(),
                               [&](const std::string& n) { return n.compare(0, leaf.size(), leaf) == 0; });
    if (raster == names.end()) {
        result.errors.push_back(wfmt(L"Cannot save '%s': the driver wrote no file of that name.", path));
        return;
    }
    std::rotate(raster, raster + 1, names.end());
    // The real leaf of a written file under the leaf |real_leaf|, and its name.
    auto real_leaf_of = [&](const std::string& name, const std::string& real_leaf) {
        const bool ours = name.compare(0, leaf.size(), leaf) == 0;
        return ours ? real_leaf + name.substr(leaf.size()) : name;
    };
    auto real_name = [&](const std::string& name, const std::string& real_leaf) {
        return FromPath(folder / real_leaf_of(name, real_leaf));
    };
    std::string real_leaf = leaf;
    result.target = real_name(names.back(), real_leaf);
    // Takes the files put out so far back into the private folder.
    auto take_back = [&](size_t count) {
        for (size_t j = 0; j < count; ++j)
            RenameNoReplaceAt(work.ParentFd(), real_leaf_of(names[j], real_leaf), work.Fd(), names[j]);
    };
    PublishRule rule;
    rule.refuseForeign = false;
    rule.keepEarlierAsBackup = keepEarlier;
    rule.replaceEarlier = keepEarlier;
    for (int32_t attempt = 0;; ++attempt) {
        bool taken = false;
        for (size_t k = 0; k < names.size() && !taken; ++k) {
            const std::string real = real_leaf_of(names[k], real_leaf);
            const std::wstring shown = real_name(names[k], real_leaf);
            std::wstring backup, error;
            struct stat st;
            int err = 0;
            if (::fstatat(work.ParentFd(), real.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
                error = StandingRefusal(st, shown);
                err = EISDIR;
            } else {
                err = PublishFrom(work, names[k], real, ToPath(shown), rule, backup, error);
            }
            if (err == EEXIST && !keepEarlier && nextName && attempt < MAX_RENAMES) {
                // Another run took the name meanwhile: the files move on to the next free one.
                take_back(k);
                taken = true;
                break;
            }
            if (err != 0) {
                if (!keepEarlier) take_back(k);
                result.errors.push_back(error);
                return;
            }
            if (k + 1 == names.size()) {
                result.written = shown;
                result.backup = backup;
            }
        }
        if (!taken) break;
        const std::wstring taken_name = result.target;
        // The next name stands in the same folder: only its leaf is taken.
        const fs::path next = ToPath(nextName());
        real_leaf = next.filename().native();
        result.target = real_name(names.back(), real_leaf);
        result.notes.push_back(wfmt(L"'%s' was taken by another program meanwhile; the raster is saved as '%s'.",
                                    taken_name, result.target));
    }
    result.saved = true;
}

}  // namespace

std::wstring RasterSaveRefusal(const std::wstring& path, bool keepEarlier, const std::wstring& layerType) {
    const std::wstring target = WrittenNameOfLayerType(layerType, path);
    CWalkedName walked;
    std::wstring refusal;
    if (!WalkName(ToPath(path), WalkFor::Beside, walked, refusal))
        return wfmt(L"Cannot save '%s': %s.", target, refusal);
    const std::string leaf = ToPath(target).filename().string();
    if (leaf.size() > NAME_MAX) return wfmt(L"Cannot save '%s': the name is longer than a file name can be.", target);
    struct stat st;
    const bool stands = ::fstatat(walked.FolderFd(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    // What the save leaves as it is and fails on, in the save's own words.
    const std::wstring standing = stands ? StandingRefusal(st, target) : std::wstring();
    if (!standing.empty()) return standing;
    // An earlier raster is kept under its backup name, which must fit a name.
    if (keepEarlier && stands && BackupLeaf(leaf, 1).size() > NAME_MAX)
        return wfmt(L"Cannot save '%s': the earlier file's backup name '%s' is longer than a file name can be.",
                    target, FromPath(ToPath(target).parent_path() / BackupLeaf(leaf, 1)));
    // The save's private folder, made and taken away again: on a disk that
    // takes no file, or for a name too long, it cannot be made.
    const CPrivateFolder work(walked);
    if (!work.IsMade()) return wfmt(L"Cannot save '%s': %s.", target, work.ErrorText());
    return std::wstring();
}

RasterSaveResult SaveRasterWhole(const std::wstring& path, bool keepEarlier,
                                 const std::function<bool(const std::wstring&)>& write,
                                 const std::function<std::wstring()>& nextName, const std::wstring& layerType,
                                 const std::function<void(const RasterSaveResult&)>& report) {
    RasterSaveResult result;
    // A failure is told under the name the driver means for the raster.
    result.target = WrittenNameOfLayerType(layerType, path);
    const auto told = [&report](const RasterSaveResult& r) {
        if (report) report(r);
        return r;
    };
    // The folder is walked once; everything after goes through it. Whatever
    // stands at the raster's own name is an earlier file, kept or left.
    auto walked = std::make_shared<CWalkedName>();
    std::wstring refusal;
    if (!WalkName(ToPath(path), WalkFor::Beside, *walked, refusal)) {
        result.errors.push_back(wfmt(L"Cannot save '%s': %s.", result.target, refusal));
        return told(result);
    }
    // A driver creates its files by name and empties what it finds there,
    // through a link too: it writes only where nobody else can put anything,
    // and reaches that folder through its descriptor, whatever another user
    // puts under the folder's name meanwhile.
    // Its mark names the raster as the driver writes it, before the driver creates it.
    auto work = std::make_shared<CPrivateFolder>(
        *walked, CPrivateFolder::Writes{ToPath(result.target).filename().native()});
    if (!work->IsMade()) {
        result.errors.push_back(wfmt(L"Cannot save '%s': %s.", result.target, work->ErrorText()));
        return told(result);
    }
    bool wrote = false;
    {
        // The driver's messages name the folder as others see it.
        LogLines said;
        {
            const CLogCapture capture(said);
            wrote = write(FromPath(work->Inside()));
        }
        for (auto& line : said) line.second = work->ShownText(line.second);
        LogAddLines(said);
    }
    if (!wrote) return told(result);
    // Written whole: the files take their names now, or once the run they
    // belong to is known to end well.
    auto placed = std::make_shared<RasterSaveResult>(result);
    auto place = [path, keepEarlier, nextName, leaf = walked->Leaf(), work, report, placed]() mutable {
        if (work->Reopen())
            PlaceWritten(path, keepEarlier, nextName, leaf, *work, *placed);
        else
            placed->errors.push_back(wfmt(L"Cannot save '%s': %s.", placed->target, work->MovedText()));
        work.reset();
        if (report) report(*placed);
        return placed->saved;
    };
    if (CPublishHold::Active() == nullptr) {
        place();
        return *placed;
    }
    // Until the run ends, the raster waits without a descriptor of its own:
    // a batch of thousands of layers holds no more open files than one.
    walked.reset();
    work->SetAside();
    PlaceOrHold(std::move(place), &result.held);
    result.saved = result.waiting = true;
    return result;
}

}  // namespace vlm
