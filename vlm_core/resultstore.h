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
    void Clear() override { m_Sets.clear(); }

private:
    std::vector<IResultsetSTDPtr> m_Sets;
};

IResultStorePtr create_ResultStore();

// Opens the files of the requested levels of a file set (created or
// emptied), writes the run into them and closes them. When a requested file
// could not be created or written, logs "Error(s) encountered while trying to
// create output files." at type 2 and answers false; nothing is written when
// a file could not be created.
bool WriteRunFiles(IResultStore& store, int32_t runNumber, const OutputFileSet& files, bool cell, bool patch,
                   bool cls, bool land, bool adj);

// The automatic save of a run (windowed program after a run, console
// program): derives the five names from the base path, moves earlier files
// aside (logging the file set's messages at type 2 when that fails), then
// WriteRunFiles with the adjacency file when the run holds an adjacency
// matrix. Success logs "Results saved using base file name: %s." (type 4)
// and answers true; any failure answers false.
bool SaveRunResults(IResultStore& store, int32_t runNumber, const std::wstring& basePath, bool cell, bool patch,
                    bool cls, bool land);

}  // namespace vlm
