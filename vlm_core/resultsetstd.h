// The standard result set: every metric value of one dataset (a layer, a
// tile or a sample window) of one run, keyed by class, patch and metric, and
// the text layout of the patch, class, landscape and adjacency result files.
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "largearray.h"
#include "result.h"
#include "resultsink.h"

namespace vlm {

class IAdjMatrix;  // adjmatrix.h
struct OutputStreamSet;  // outputfiles.h
class CFileBuffer;       // resultsetstd.cpp: the bytes of one file on their way

// Separator of the cells of a result file row.
extern const wchar_t* const RESULT_CELL_SEPARATOR;  // " , "

class IResultsetSTD : public IResultSink {
public:
    virtual int32_t GetRunNumber() const = 0;
    virtual std::wstring GetName() const = 0;
    // The class adjacency matrix of the dataset; empty when none was set.
    virtual std::shared_ptr<IAdjMatrix> GetAdjacency() const = 0;
    virtual void SetAdjacency(std::shared_ptr<IAdjMatrix> adjacency) = 0;
    // Writes the header lines (when asked), the adjacency text (when asked and
    // held) and all rows into the open files of the stream set. Always true;
    // the caller tests the streams.
    virtual bool WriteToStreams(OutputStreamSet& streams, bool writeAdjacency, bool writeHeaders) = 0;
    // Every class key above 0, ascending.
    virtual std::vector<int32_t> GetClassKeys() const = 0;
    // Every patch key under the class key, ascending (-1, the class row, first).
    virtual std::vector<int32_t> GetRowKeys(int32_t classKey) const = 0;
    // The metric ids of one row, ascending.
    virtual std::vector<int32_t> GetRecord(int32_t classKey, int32_t patchKey) const = 0;
    // The printed text of one value: "R_ERR" for an entry without a value
    // (a triple never stored is created as such), "ERR" when formatting failed.
    virtual std::wstring FormatResult(int32_t classKey, int32_t patchKey, int32_t metricId) = 0;
    // Whether a row of level 2 (patch), 3 (class) or 4 (landscape) was stored.
    virtual bool HasLevelRows(int32_t level) const = 0;
    // Writes the adjacency text and every row into the streams; closed or
    // failed streams get nothing, the cell stream never gets anything.
    virtual bool WriteResultRows(std::ofstream& adjacency, std::ofstream& cell, std::ofstream& patch,
                                 std::ofstream& cls, std::ofstream& land) = 0;
};

typedef std::shared_ptr<IResultsetSTD> IResultsetSTDPtr;

class CResultsetSTD : public IResultsetSTD {
public:
    CResultsetSTD(int32_t runNumber, const std::wstring& name);

    // IResultSink
    void SetNotAvailable(int32_t classKey, int32_t patchKey, int32_t metricId) override;
    void SetInt(int32_t classKey, int32_t patchKey, int32_t metricId, int32_t index) override;
    void SetText(int32_t classKey, int32_t patchKey, int32_t metricId, const std::wstring& text) override;
    void SetDouble(int32_t classKey, int32_t patchKey, int32_t metricId, double value) override;
    void SetInt2(int32_t classKey, int32_t patchKey, int32_t metricId, int32_t value) override;
    int32_t RegisterName(const std::wstring& name) override;
    void SetRow(int32_t classKey, int32_t patchKey, const SinkValue* values, size_t count) override;
    void SetRows(size_t rows, const int32_t* classKeys, const int32_t* patchKeys, const SinkValue* values,
                 size_t count) override;
    void ReserveRowValues(size_t count) override;
    bool PlaceRows(size_t rows, const int32_t* classKeys, const int32_t* patchKeys, const SinkValue* first,
                   size_t count, double*& values, uint8_t*& kinds, uint64_t& at) override;

    // IResultsetSTD
    int32_t GetRunNumber() const override { return m_RunNumber; }
    std::wstring GetName() const override { return m_Name; }
    std::shared_ptr<IAdjMatrix> GetAdjacency() const override { return m_Adjacency; }
    void SetAdjacency(std::shared_ptr<IAdjMatrix> adjacency) override { m_Adjacency = std::move(adjacency); }
    bool WriteToStreams(OutputStreamSet& streams, bool writeAdjacency, bool writeHeaders) override;
    std::vector<int32_t> GetClassKeys() const override;
    std::vector<int32_t> GetRowKeys(int32_t classKey) const override;
    std::vector<int32_t> GetRecord(int32_t classKey, int32_t patchKey) const override;
    std::wstring FormatResult(int32_t classKey, int32_t patchKey, int32_t metricId) override;
    bool HasLevelRows(int32_t level) const override;
    bool WriteResultRows(std::ofstream& adjacency, std::ofstream& cell, std::ofstream& patch,
                         std::ofstream& cls, std::ofstream& land) override;

    // The header line of a level (2 patch, 3 class, 4 landscape) into a stream:
    // the acronyms of the first row of the level; nothing when there is none.
    void WriteHeader(std::ofstream& stream, int32_t level) const;

    // Stores a ready-made value under (class, patch, metric), replacing what
    // is there, and updates the level flags; every setter goes through it.
    void StoreResult(int32_t classKey, int32_t patchKey, int32_t metricId, IResultPtr value);

    // The value of a triple made into a result value, as the set would have
    // stored it; empty when the triple holds no value or was never stored.
    IResultPtr GetResult(int32_t classKey, int32_t patchKey, int32_t metricId) const;

private:
    friend void WriteResultsets(const std::vector<std::shared_ptr<IResultsetSTD>>& sets, OutputStreamSet& streams,
                                bool writeAdjacency);
    // Rows printed in blocks of this many on all cores.
    static constexpr size_t kBlockRows = 2048;
    // A row to print and the file it goes to (0 patch, 1 class, 2 landscape).
    struct Row;
    struct PrintItem {
        const Row* row;
        const std::vector<uint32_t>* slots;
        uint8_t file;
    };
    // The rows of the files that are open, in file order; the sorted layouts
    // are made here, so that printing only reads.
    std::vector<PrintItem> CollectRows(CFileBuffer* const files[3]) const;
    void PrintRow(CFileBuffer& text, const PrintItem& item, const std::vector<std::string>& names);
    size_t RowCount() const;
    // Every row into the open ones of the three buffers, on this thread.
    void PrintRows(CFileBuffer* const texts[3]);

    // WriteResultRows; a large patch file whose name is known (patchPath) is
    // written a wave of blocks at a time, past its stream's buffer.
    bool WriteRows(std::ofstream& adjacency, std::ofstream& patch, std::ofstream& cls, std::ofstream& land,
                   const std::wstring& patchPath);

    // Values are held in columns rather than as one object each: a row keeps
    // its values side by side in one arena (a real and a kind byte per value)
    // and refers to a shared layout, the metric ids of the row in the order
    // they were first stored. A layout is its parent (the same ids less the
    // last) and the last id, so the layouts met while rows fill cost a few
    // bytes each; the ascending order of a layout is made only when a row of
    // it is read. Rows written the same way (every patch row of a run) share
    // their layouts, found again through a remembered step, so that storing a
    // value is an append. A result value is made only when asked for.
    enum CellKind : uint8_t {
        ckEmpty = 0,  // an entry without a value ("R_ERR")
        // 1 to 4: the result kinds (rkReal ... rkNotAvailable); a name index is held in the real
        ckObject = 5,  // a ready-made value of StoreResult, held aside (the real is its index)
    };
    struct Layout {
        uint32_t parent = 0;  // layout 0 (the empty row) is its own parent
        int32_t lastId = 0;   // the id of the last slot
        uint32_t size = 0;    // number of slots
        int32_t stepId = 0;   // the last step taken from this layout: metric id ...
        uint32_t stepTo = 0;  // ... and the layout it led to (0: none yet)
    };
    struct SortedLayout {
        std::vector<int32_t> ids;     // the metric ids ascending
        std::vector<uint32_t> slots;  // their slots
    };
    struct Row {
        int32_t patchKey;
        uint32_t layout;
        uint64_t offset;  // first slot in the arena
    };
    // A landscape's patch rows lie on large pages: fewer faults as they are added.
    typedef std::vector<Row, LargeAllocator<Row>> RowList;
    struct ClassRows {
        RowList rows;  // ascending patch key
    };
    typedef std::map<int32_t, ClassRows> ClassMap;

    // Finds or adds the row; answers it (valid until the next row is added).
    Row& FindOrAddRow(int32_t classKey, int32_t patchKey);
    const Row* FindRow(int32_t classKey, int32_t patchKey) const;
    // The slot of the metric in the row, added (as an empty entry) when absent.
    uint64_t SlotOf(Row& row, int32_t metricId);
    uint32_t LayoutAfter(uint32_t layout, int32_t metricId);
    // The ascending order of a layout, made on first use.
    const SortedLayout& SortedOf(uint32_t layout) const;
    // The slot of the metric in a layout, -1 when absent.
    int64_t FindSlot(uint32_t layout, int32_t metricId) const;
    void StoreCell(int32_t classKey, int32_t patchKey, int32_t metricId, uint8_t kind, double value);
    void CompactArena();
    // Prints one slot (UTF-8) into a file's buffer.
    void PutCell(CFileBuffer& out, uint64_t slot, const std::vector<std::string>& names);
    std::vector<std::string> NamesUtf8() const;
    IResultPtr MakeResult(uint64_t slot) const;

    ClassMap m_Classes;
    std::vector<Layout> m_Layouts;  // layout 0: the empty row
    mutable std::unordered_map<uint32_t, SortedLayout> m_Sorted;
    std::unordered_map<uint64_t, uint32_t> m_Steps;  // (layout, metric id) -> layout with the metric added
    // Grows without writing the new room first: rows appended whole are
    // written once, on all cores, and touch their pages there (large pages
    // for a large arena).
    template <class T>
    struct UninitAllocator : LargeAllocator<T> {
        template <class U>
        struct rebind {
            typedef UninitAllocator<U> other;
        };
        UninitAllocator() = default;
        template <class U>
        UninitAllocator(const UninitAllocator<U>&) {}
        template <class U>
        void construct(U* p) {
            ::new (static_cast<void*>(p)) U;
        }
        template <class U, class... Args>
        void construct(U* p, Args&&... args) {
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
        }
    };
    typedef std::vector<double, UninitAllocator<double>> ValueArena;
    typedef std::vector<uint8_t, UninitAllocator<uint8_t>> KindArena;
    // Appends the fresh rows of SetRows kept in m_Pending (offsets already given).
    void StorePendingRows(const SinkValue* values, size_t count);
    struct PendingRow {
        size_t source;    // row index in the values handed over
        uint64_t offset;  // first slot in the arena
    };
    std::vector<PendingRow> m_Pending;

    ValueArena m_Values;   // the arena
    KindArena m_Kinds;
    uint64_t m_Garbage = 0;         // arena slots no row refers to any more
    std::vector<IResultPtr> m_Objects;
    // The metric ids of the last whole row stored value by value, and the
    // layout they led to: the next row of the same ids takes it at once.
    std::vector<int32_t> m_RowIds;
    uint32_t m_RowLayout = 0;
    // The row last found: storing a row's values one after the other finds it at once.
    int32_t m_LastClassKey = 0;
    ClassRows* m_LastClass = nullptr;
    size_t m_LastRow = 0;
    bool m_HasLastRow = false;

    std::shared_ptr<IAdjMatrix> m_Adjacency;
    int32_t m_RunNumber;
    std::wstring m_Name;
    std::map<int32_t, std::wstring> m_Names;
    bool m_HasPatchRows = false;
    bool m_HasClassRows = false;
    bool m_HasLandscapeRows = false;
};

// Writes the sets, in their order, into the streams as WriteToStreams would
// one after the other (header lines with the first only); sets of the
// standard kind that are small are printed on all cores.
void WriteResultsets(const std::vector<IResultsetSTDPtr>& sets, OutputStreamSet& streams, bool writeAdjacency);

// A name as a result file carries it: every line of those files is one row
// or heading, so a name holding a line break or another control character
// (a layer path may) is written as the log writes it; any other name is kept
// as it is, byte for byte. The set keeps the names registered with it so.
std::wstring NameForResultFile(const std::wstring& name);

// A new, empty set of one dataset of one run.
IResultsetSTDPtr CreateResultsetSTD(int32_t runNumber, const std::wstring& name);

// Prints the name-kind values of a set through its name table; an index
// that was never registered prints as an empty text.
class ResultStringDecoder : public StringDecoder {
public:
    explicit ResultStringDecoder(const std::map<int32_t, std::wstring>& names) : m_Names(names) {}
    std::wstring DecodeIndex(int32_t index) const override;
    std::wstring DecodeText(const std::wstring& text) const override;

private:
    const std::map<int32_t, std::wstring>& m_Names;
};

}  // namespace vlm
