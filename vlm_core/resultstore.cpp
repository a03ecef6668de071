#include "resultstore.h"

#include <algorithm>
#include <stdexcept>

#include <boost/numeric/conversion/cast.hpp>

#include "outputfiles.h"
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
    bool first = true;
    for (const auto& set : SelectRun(runNumber)) {
        set->WriteToStreams(streams, streams.m_AdjacencyRequested, first);
        first = false;
    }
}

bool CResultStore::RunHasAdjacency(int32_t runNumber) const {
    for (const auto& set : SelectRun(runNumber))
        if (set->GetAdjacency()) return true;
    return false;
}

void CResultStore::RemoveRun(int32_t runNumber) {
    m_Sets.erase(std::remove_if(m_Sets.begin(), m_Sets.end(),
                                [runNumber](const IResultsetSTDPtr& set) {
                                    return set && set->GetRunNumber() == runNumber;
                                }),
                 m_Sets.end());
}

bool WriteRunFiles(IResultStore& store, int32_t runNumber, const OutputFileSet& files, bool cell, bool patch,
                   bool cls, bool land, bool adj) {
    OutputStreamSet streams = OpenOutputStreams(files, cell, patch, cls, land, adj);
    if (!streams.AllGood()) {
        streams.Close();
        LogAdd(lmtError, OUTPUT_FILES_ERROR);
        return false;
    }
    store.WriteRun(streams, runNumber);
    const bool written = streams.AllGood();
    if (!streams.Close() || !written) {
        LogAdd(lmtError, OUTPUT_FILES_ERROR);
        return false;
    }
    return true;
}

bool SaveRunResults(IResultStore& store, int32_t runNumber, const std::wstring& basePath, bool cell, bool patch,
                    bool cls, bool land) {
    OutputFileSet files = make_OutputFiles(basePath);
    if (!backup_OutputFiles(files)) {
        for (const auto& error : files.m_Errors) LogAdd(lmtError, error);
        return false;
    }
    if (!WriteRunFiles(store, runNumber, files, cell, patch, cls, land, store.RunHasAdjacency(runNumber)))
        return false;
    LogAdd(lmtMessage, wfmt(L"Results saved using base file name: %s.", basePath));
    return true;
}

}  // namespace vlm
