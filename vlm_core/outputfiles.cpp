#include "outputfiles.h"

#include <filesystem>
#include <system_error>

#include "textconv.h"

namespace fs = std::filesystem;

namespace vlm {

const wchar_t* const RESULT_FILE_SUFFIXES[rflCount] = {L"cell", L"patch", L"class", L"land", L"adj"};

const wchar_t* const OUTPUT_FILES_ERROR = L"Error(s) encountered while trying to create output files.";

namespace {

const int32_t MAX_BACKUPS = 1000;

enum class Presence { absent, present, unknown };

// Whether something (a file, a folder, a link) exists under the name.
Presence PresenceOf(const std::wstring& name) {
    std::error_code ec;
    fs::file_status st = fs::symlink_status(ToPath(name), ec);
    if (st.type() == fs::file_type::not_found) return Presence::absent;
    if (ec || !fs::status_known(st)) return Presence::unknown;
    return Presence::present;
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

OutputFileSet make_OutputFiles(const std::wstring& path) {
    OutputFileSet files;
    files.m_BasePath = StripResultSuffix(path);

    const fs::path parent = ToPath(files.m_BasePath).parent_path();
    std::error_code ec;
    if (parent.empty() || !fs::exists(parent, ec)) {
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
    return files;
}

bool OutputFileSet::NoneExists() const {
    for (const auto& entry : m_Entries) {
        if (!entry.m_HasName) continue;
        if (PresenceOf(entry.m_FileName) != Presence::absent) return false;
    }
    return true;
}

namespace {

enum class BackupOutcome { moved, tooMany, failed };

// Moves one file to the first free backup name; records the message of a failure.
BackupOutcome MoveAside(OutputFileSet& files, OutputFileEntry& entry) {
    for (int32_t n = 1; n <= MAX_BACKUPS; ++n) {
        const std::wstring candidate = entry.m_FileName + wfmt(L"_bk%d", n);
        const Presence presence = PresenceOf(candidate);
        if (presence == Presence::present) continue;
        std::error_code ec;
        if (presence == Presence::absent) fs::rename(ToPath(entry.m_FileName), ToPath(candidate), ec);
        if (presence == Presence::unknown || ec) {
            files.m_Errors.push_back(wfmt(
                L"Cannot create backup for file '%s' -> %s. Please check folder permissions.", entry.m_FileName,
                candidate));
            return BackupOutcome::failed;
        }
        entry.m_BackupName = candidate;
        return BackupOutcome::moved;
    }
    files.m_Errors.push_back(wfmt(L"Too many backups for file '%s'", entry.m_FileName));
    return BackupOutcome::tooMany;
}

}  // namespace

bool OutputFileSet::BackupFile(OutputFileEntry& entry) {
    const BackupOutcome outcome = MoveAside(*this, entry);
    if (outcome == BackupOutcome::failed) RestoreBackups();
    return outcome == BackupOutcome::moved;
}

bool OutputFileSet::RestoreBackups() {
    for (auto& entry : m_Entries) {
        if (entry.m_BackupName.empty() || PresenceOf(entry.m_BackupName) == Presence::absent) continue;
        std::error_code ec;
        fs::rename(ToPath(entry.m_BackupName), ToPath(entry.m_FileName), ec);
        if (ec) {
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
    for (auto& entry : files.m_Entries) {
        if (!entry.m_HasName || PresenceOf(entry.m_FileName) == Presence::absent) continue;
        if (MoveAside(files, entry) != BackupOutcome::moved) {
            files.RestoreBackups();
            return false;
        }
    }
    return true;
}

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

OutputStreamSet OpenOutputStreams(const OutputFileSet& files, bool cell, bool patch, bool cls, bool land, bool adj) {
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
        stream.open(ToPath(entry.m_FileName), std::ios::out | std::ios::trunc | std::ios::binary);
    }
    return streams;
}

void WriteResultText(std::ofstream& stream, const std::wstring& text) {
    if (!stream.is_open() || !stream.good()) return;
    const std::string bytes = ToUtf8(text);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace vlm
