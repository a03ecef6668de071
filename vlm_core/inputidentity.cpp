// The check's notes of the inputs it saw, and the run's comparison with them
// (see inputidentity.h).
#include "inputidentity.h"

#include <mutex>
#include <set>
#include <utility>

#include "inputfile.h"
#include "textconv.h"

namespace vlm {

FileStamp StampOf(const struct stat& st) {
    FileStamp stamp;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modified_s = static_cast<int64_t>(st.st_mtim.tv_sec);
    stamp.modified_ns = static_cast<int64_t>(st.st_mtim.tv_nsec);
    stamp.changed_s = static_cast<int64_t>(st.st_ctim.tv_sec);
    stamp.changed_ns = static_cast<int64_t>(st.st_ctim.tv_nsec);
    return stamp;
}

InputIdentity IdentityOf(const struct stat& st) {
    InputIdentity id;
    id.file = StampOf(st);
    return id;
}

namespace {

// What the last consistency check saw, by name and by kind (file or grid).
struct SeenInputs {
    std::mutex lock;
    int checking = 0;
    int running = 0;
    uint64_t serial = 0;  // of the outermost scope alive
    uint64_t begun = 0;
    std::map<std::pair<std::wstring, bool>, InputIdentity> seen;
    // For a map, every file the check's openings read, as first read, and
    // what changed between two of them: the check saw two versions of it.
    std::map<std::wstring, std::map<std::string, FileStamp>> read;
    std::map<std::wstring, std::wstring> shifted;
};

SeenInputs& Seen() {
    static SeenInputs inputs;
    return inputs;
}

bool SameFile(const FileStamp& a, const FileStamp& b) { return a.device == b.device && a.inode == b.inode; }

bool SameContents(const FileStamp& a, const FileStamp& b) {
    return a.size == b.size && a.modified_s == b.modified_s && a.modified_ns == b.modified_ns &&
           a.changed_s == b.changed_s && a.changed_ns == b.changed_ns;
}

bool SameGrid(const InputIdentity& a, const InputIdentity& b) {
    const bool same_nodata = a.has_nodata == b.has_nodata &&
                             (!a.has_nodata || a.nodata == b.nodata || (a.nodata != a.nodata && b.nodata != b.nodata));
    return a.rows == b.rows && a.cols == b.cols && a.cell_type == b.cell_type && same_nodata;
}

std::wstring GridText(const InputIdentity& id) { return wfmt(L"%d rows, %d columns", id.rows, id.cols); }

// A header is named as such: it is what states how the cells are read.
std::wstring SideName(const std::string& leaf) {
    const size_t dot = leaf.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : leaf.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return (ext == "hdr" ? L"its header " : L"its side file ") + EscapeControls(FromUtf8(leaf));
}

// What changed among the files read beside a map, as a clause; empty when
// the same files stand there as they were.
std::wstring SidesChanged(const InputIdentity& then, const InputIdentity& now) {
    std::set<std::string> leaves;
    for (const auto& side : then.sides) leaves.insert(side.first);
    for (const auto& side : now.sides) leaves.insert(side.first);
    for (const std::string& leaf : leaves) {
        const auto was = then.sides.find(leaf);
        const auto is = now.sides.find(leaf);
        if (was == then.sides.end()) return SideName(leaf) + L" was put beside it";
        if (is == now.sides.end()) return SideName(leaf) + L" is no longer beside it";
        if (!SameFile(was->second, is->second) || !SameContents(was->second, is->second))
            return SideName(leaf) + L" changed";
    }
    return std::wstring();
}

// The files an opening of a map read: the map itself (by an empty name)
// and its side files.
std::map<std::string, FileStamp> FilesRead(const InputIdentity& now) {
    std::map<std::string, FileStamp> files = now.sides;
    files.emplace(std::string(), now.file);
    return files;
}

// Notes the files an opening of a map during the check read beside those
// that earlier openings read, since the map was last read for its layer
// (each format reads its own set): a file read twice as two versions leaves
// the check with no one view of the map.
void NoteRead(SeenInputs& inputs, const std::wstring& path, const InputIdentity& now) {
    std::map<std::string, FileStamp>& read = inputs.read[path];
    for (const auto& file : FilesRead(now)) {
        const auto was = read.emplace(file.first, file.second);
        if (was.second || inputs.shifted.count(path) > 0) continue;
        if (!SameFile(was.first->second, file.second) || !SameContents(was.first->second, file.second))
            inputs.shifted[path] = file.first.empty() ? std::wstring(L"its contents changed")
                                                      : SideName(file.first) + L" changed";
    }
}

}  // namespace

CInputCheckScope::CInputCheckScope() {
    std::lock_guard<std::mutex> hold(Seen().lock);
    Seen().seen.clear();
    Seen().shifted.clear();
    if (Seen().checking + Seen().running == 0) Seen().serial = ++Seen().begun;
    ++Seen().checking;
}

CInputCheckScope::~CInputCheckScope() {
    std::lock_guard<std::mutex> hold(Seen().lock);
    --Seen().checking;
    if (Seen().checking + Seen().running == 0) Seen().serial = 0;
    if (Seen().checking > 0) return;
    // A check made again starts from what this one saw last.
    Seen().read.clear();
    for (const auto& seen : Seen().seen)
        if (seen.first.second) Seen().read[seen.first.first] = FilesRead(seen.second);
}

CInputRunScope::CInputRunScope() {
    std::lock_guard<std::mutex> hold(Seen().lock);
    if (Seen().checking + Seen().running == 0) Seen().serial = ++Seen().begun;
    ++Seen().running;
}

CInputRunScope::~CInputRunScope() {
    std::lock_guard<std::mutex> hold(Seen().lock);
    --Seen().running;
    if (Seen().checking + Seen().running == 0) Seen().serial = 0;
}

uint64_t InputScopeSerial() {
    std::lock_guard<std::mutex> hold(Seen().lock);
    return Seen().serial;
}

std::wstring HoldToSeen(const std::wstring& path, const InputIdentity& now) {
    SeenInputs& inputs = Seen();
    std::lock_guard<std::mutex> hold(inputs.lock);
    const auto key = std::make_pair(path, now.grid);
    if (inputs.checking > 0) {
        inputs.seen[key] = now;
        if (now.grid) NoteRead(inputs, path, now);
        return std::wstring();
    }
    if (inputs.running == 0 && now.grid) {
        // A map read for its layer (a batch line, the layer dialog) gives the
        // layer the values the check then holds it to.
        inputs.read[path] = FilesRead(now);
        inputs.shifted.erase(path);
    }
    const auto found = inputs.seen.find(key);
    if (inputs.running == 0 || found == inputs.seen.end()) return std::wstring();
    const InputIdentity& then = found->second;
    const std::wstring again = L"; check the model and run it again";
    const std::wstring changed = L"it changed after the model was checked";
    if (now.grid) {
        const auto shifted = inputs.shifted.find(path);
        if (shifted != inputs.shifted.end())
            return L"it changed while the model was read and checked (" + shifted->second + L")" + again;
        const std::wstring sides = SidesChanged(then, now);
        if (!sides.empty()) return changed + L" (" + sides + L")" + again;
        if (SameGrid(then, now)) return std::wstring();
        if (then.rows != now.rows || then.cols != now.cols)
            return changed + wfmt(L" (it held %s, now %s)", GridText(then), GridText(now)) + again;
        return changed + L" (its cell type or no-data value is not the one checked)" + again;
    }
    if (!SameFile(then.file, now.file))
        return L"it is not the file the model was checked with: another file was put under its name after the "
               L"check" +
               again;
    if (!SameContents(then.file, now.file)) return changed + L" (its contents changed)" + again;
    return std::wstring();
}

}  // namespace vlm
