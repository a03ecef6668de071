#include "resultstore.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include <boost/numeric/conversion/cast.hpp>

#include "outputfiles.h"
#include "parallel.h"
#include "textconv.h"
#include "vlm_defs.h"
#include "vlm_services.h"

namespace vlm {

IResultStorePtr create_ResultStore() { return std::make_shared<CResultStore>(); }

int32_t CResultStore::idx_end() const { return boost::numeric_cast<int32_t>(m_Sets.size()); }

IResultsetSTDPtr CResultStore::At(int32_t idx) const {
    // Callers take their indices from the current list; a stray index is a
    // programming error, reported without touching memory outside the list.
    if (!(idx >= idx_bgn())) throw std::out_of_range("idx >= idx_bgn()");
    if (!(idx < idx_end())) throw std::out_of_range("idx < idx_end()");
    return m_Sets[static_cast<size_t>(idx)];
}

void CResultStore::AddAll(const std::vector<IResultsetSTDPtr>& sets) {
    for (const auto& set : sets)
        if (set) Add(set);
}

void CResultStore::Add(IResultsetSTDPtr set) { m_Sets.push_back(std::move(set)); }

std::vector<IResultsetSTDPtr> CResultStore::SelectRun(int32_t runNumber) const {
    std::vector<IResultsetSTDPtr> run;
    for (const auto& set : m_Sets)
        if (set && set->GetRunNumber() == runNumber) run.push_back(set);
    return run;
}

void CResultStore::WriteRun(OutputStreamSet& streams, int32_t runNumber) {
    WriteResultsets(SelectRun(runNumber), streams, streams.m_AdjacencyRequested);
}

bool CResultStore::RunHasAdjacency(int32_t runNumber) const {
    for (const auto& set : SelectRun(runNumber))
        if (set->GetAdjacency()) return true;
    return false;
}

void CResultStore::RemoveRun(int32_t runNumber) {
    // The store often holds the last reference to a run's thousands of small
    // sets (tiles, sample windows): they are freed on every thread.
    std::vector<IResultsetSTDPtr> kept, removed;
    for (IResultsetSTDPtr& set : m_Sets)
        (set && set->GetRunNumber() == runNumber ? removed : kept).push_back(std::move(set));
    m_Sets = std::move(kept);
    ReleaseInParallel(removed);
}

void CResultStore::Clear() { ReleaseInParallel(m_Sets); }

CResultStore::~CResultStore() { ReleaseInParallel(m_Sets); }

namespace {

// Removes the temporary files of a save that did not get to put them in
// place, whichever way it ends (an exception from a writer too).
class PendingFilesGuard {
public:
    explicit PendingFilesGuard(OutputFileSet& files) : m_Files(files) {}
    ~PendingFilesGuard() { DiscardPendingFiles(m_Files); }
    PendingFilesGuard(const PendingFilesGuard&) = delete;
    PendingFilesGuard& operator=(const PendingFilesGuard&) = delete;

private:
    OutputFileSet& m_Files;
};

// Writes the run into temporary files beside the result names. When a file
// could not be created or written, logs the savers' message and answers
// false; the result names are untouched either way.
bool WritePendingFiles(IResultStore& store, int32_t runNumber, OutputFileSet& files, bool cell, bool patch,
                       bool cls, bool land, bool adj) {
    OutputStreamSet streams = OpenPendingStreams(files, cell, patch, cls, land, adj);
    bool written = streams.AllGood();
    if (written) {
        {
            PendingWriteback writeback(files);
            store.WriteRun(streams, runNumber);
        }
        written = streams.AllGood();
    }
    if (!ClosePendingStreams(files, streams) || !written) {
        DiscardPendingFiles(files);
        // Which file failed and why, then the savers' line.
        for (const auto& error : files.m_Errors) LogAdd(lmtError, error);
        LogAdd(lmtError, OUTPUT_FILES_ERROR);
        return false;
    }
    return true;
}

void LogErrors(const OutputFileSet& files) {
    for (const auto& error : files.m_Errors) LogAdd(lmtError, error);
}

// Logs where the files of a save stand: under the base name as a rule. Only
// when another saver got in between (no folder lock to be had) is each file
// named where it was found, and one no longer found is not reported as
// saved. True when every file was found.
bool ReportSavedFiles(const OutputFileSet& files, const std::wstring& reported) {
    bool underBase = true, found = true;
    for (const auto& entry : files.m_Entries) {
        if (!entry.m_Written) continue;
        if (entry.m_SavedAs != entry.m_FileName) underBase = false;
        if (entry.m_SavedAs.empty()) found = false;
    }
    if (underBase) {
        LogAdd(lmtMessage, wfmt(L"Results saved using base file name: %s.", reported));
        return true;
    }
    for (const auto& entry : files.m_Entries) {
        if (!entry.m_Written) continue;
        if (entry.m_SavedAs.empty())
            LogAdd(lmtError, wfmt(L"Result file '%s' was moved away by another program before it could be "
                                  L"reported.",
                                  entry.m_FileName));
        else
            LogAdd(lmtMessage, wfmt(L"Result file saved as: %s", entry.m_SavedAs));
    }
    return found;
}

}  // namespace

bool WriteRunFiles(IResultStore& store, int32_t runNumber, const OutputFileSet& files, bool cell, bool patch,
                   bool cls, bool land, bool adj) {
    OutputFileSet pending = files;
    if (!pending.HasErrors() && !CheckResultNames(pending)) {
        LogErrors(pending);
        LogAdd(lmtError, OUTPUT_FILES_ERROR);
        return false;
    }
    PendingFilesGuard guard(pending);
    if (!WritePendingFiles(store, runNumber, pending, cell, patch, cls, land, adj)) return false;
    if (!PlacePendingFiles(pending, false, nullptr)) {
        LogErrors(pending);
        return false;
    }
    return true;
}

bool WritesResultFiles(int32_t analysisType) {
    static const int32_t kRastersOnly[] = {atXMWA};
    return std::find(std::begin(kRastersOnly), std::end(kRastersOnly), analysisType) == std::end(kRastersOnly);
}

bool CheckResultBasePath(const std::wstring& basePath, const std::wstring& modelFile) {
    OutputFileSet files = make_OutputFiles(basePath, ResultFolderStem(modelFile));
    if (files.HasErrors() || !CheckResultNames(files) || !CheckResultFolderWritable(files)) {
        LogErrors(files);
        return false;
    }
    return true;
}

bool SaveRunResults(IResultStore& store, int32_t runNumber, const std::wstring& basePath, bool cell, bool patch,
                    bool cls, bool land, const std::wstring& modelFile) {
    OutputFileSet files = make_OutputFiles(basePath, ResultFolderStem(modelFile));
    if (files.HasErrors() || !CheckResultNames(files)) {
        LogErrors(files);
        return false;
    }
    PendingFilesGuard guard(files);
    if (!WritePendingFiles(store, runNumber, files, cell, patch, cls, land, store.RunHasAdjacency(runNumber)))
        return false;
    // Logged while the files surely stand under the reported name: a later
    // save into the same folder waits until then.
    const std::wstring reported = files.WrittenBase();
    bool whole = true;
    if (!PlacePendingFiles(files, true, [&]() { whole = ReportSavedFiles(files, reported); })) {
        LogErrors(files);
        return false;
    }
    return whole;
}

}  // namespace vlm
