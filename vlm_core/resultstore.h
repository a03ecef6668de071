// The result store: the standard result sets of the runs made with one
// model, in the order they were added, and the saving of one run into the
// result text files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "resultsetstd.h"

namespace vlm {

struct OutputStreamSet;
struct OutputFileSet;

class IResultStore {
public:
    virtual int32_t idx_bgn() const = 0;  // always 0
    virtual int32_t idx_end() const = 0;  // number of sets held
    virtual IResultsetSTDPtr At(int32_t idx) const = 0;
    virtual IResultsetSTDPtr Get(int32_t idx) const = 0;
    virtual void AddAll(const std::vector<IResultsetSTDPtr>& sets) = 0;  // skips empty pointers
    virtual void Add(IResultsetSTDPtr set) = 0;
    virtual std::vector<IResultsetSTDPtr> SelectRun(int32_t runNumber) const = 0;
    // Writes the run's sets in store order, header lines with the first only.
    virtual void WriteRun(OutputStreamSet& streams, int32_t runNumber) = 0;
    virtual bool RunHasAdjacency(int32_t runNumber) const = 0;
    virtual void RemoveRun(int32_t runNumber) = 0;
    virtual void Clear() = 0;
    virtual ~IResultStore() = default;
};

typedef std::shared_ptr<IResultStore> IResultStorePtr;

class CResultStore : public IResultStore {
public:
    int32_t idx_bgn() const override { return 0; }
    int32_t idx_end() const override;
    IResultsetSTDPtr At(int32_t idx) const override;
    IResultsetSTDPtr Get(int32_t idx) const override { return At(idx); }
    void AddAll(const std::vector<IResultsetSTDPtr>& sets) override;
    void Add(IResultsetSTDPtr set) override;
    std::vector<IResultsetSTDPtr> SelectRun(int32_t runNumber) const override;
    void WriteRun(OutputStreamSet& streams, int32_t runNumber) override;
    bool RunHasAdjacency(int32_t runNumber) const override;
    void RemoveRun(int32_t runNumber) override;
    void Clear() override;
    ~CResultStore() override;

private:
    std::vector<IResultsetSTDPtr> m_Sets;
};

IResultStorePtr create_ResultStore();

// Writes the run into temporary files beside the requested names of a file
// set and puts them under the names only when every one was written,
// replacing what stood there. When a file could not be created or written,
// logs "Error(s) encountered while trying to create output files." at type 2
// and answers false; every name then holds what it held before. A folder or
// other non-file under a name is reported and left alone.
bool WriteRunFiles(IResultStore& store, int32_t runNumber, const OutputFileSet& files, bool cell, bool patch,
                   bool cls, bool land, bool adj);

// Whether a run of the analysis type writes result files under the result
// base path; the moving window writes only its rasters, beside each layer.
bool WritesResultFiles(int32_t analysisType);

// Tells, before a run, whether its results can be saved under the base path:
// logs the file set's messages at type 2 (a missing folder, a folder in the
// way of a result name) and answers false when not.
bool CheckResultBasePath(const std::wstring& basePath, const std::wstring& modelFile = std::wstring());

// The automatic save of a run (windowed program after a run, console
// program). The base path is a path without extension, or a folder (ending
// with "/" or naming an existing one), in which the files take the stem of
// |modelFile| ("results" while the model has no file). The run is written
// into temporary files, with the adjacency file when the run holds an
// adjacency matrix; only when all were written are earlier files moved aside
// as "<file>_bk<n>" and the new ones put under the result names, as one step
// that other saves into the same folder wait for. Success logs "Results
// saved using base file name: %s." (type 4; the base the files were
// written under: the base path less its extension, or <folder>/<stem>) and answers true. Any failure logs why (type
// 2), leaves every result name as it was and answers false.
bool SaveRunResults(IResultStore& store, int32_t runNumber, const std::wstring& basePath, bool cell, bool patch,
                    bool cls, bool land, const std::wstring& modelFile = std::wstring());

}  // namespace vlm
