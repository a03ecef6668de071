// Raster layers in memory: a rectangular store of cells that frames the
// data rows and columns with extra cells, and the layer information it was
// made from. Coordinates are store coordinates, frame included.
//
// Geometry: R data rows, C data columns, frame width w: the store has
// R + 2w rows and C + 2w columns; data rows run from get_RowBgn() = w to
// get_RowEnd() = R + w (exclusive), data columns likewise. The store is
// one contiguous block in row order, so get_CellPtr(r, c) + k *
// get_StoreColCount() addresses cell (r + k, c).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "census.h"
#include "checkmap.h"
#include "largearray.h"
#include "layer_info.h"

namespace vlm {

class CStencil;

// Layer types answered by get_Type.
constexpr int32_t LAYER_TYPE_INT32 = 1;  // class and patch-id layers
constexpr int32_t LAYER_TYPE_FLT32 = 2;  // float layers

// Patch and cell coordinates are 16-bit store coordinates: patch analysis
// takes layers of at most this many store rows and columns.
constexpr int32_t MAX_PATCH_STORE_EXTENT = 32767;

class ILayer {
public:
    virtual int32_t get_Type() const = 0;
    virtual double get_CellSize() const = 0;
    virtual int32_t get_FrameWidth() const = 0;
    virtual int32_t get_RowBgn() const = 0;
    virtual int32_t get_RowEnd() const = 0;
    virtual int32_t get_ColBgn() const = 0;
    virtual int32_t get_ColEnd() const = 0;
    virtual int32_t get_StoreRowCount() const = 0;
    virtual int32_t get_StoreColCount() const = 0;
    // Writes the region (bounds inclusive) as text, one line per store row,
    // values joined by ", ", plus a final empty line; answers the open
    // stream (the file closes when the last holder lets go). A file that
    // cannot be created is logged and answered as a stream in failed state.
    // A region outside the store throws std::out_of_range.
    virtual std::shared_ptr<std::wofstream> DumpRegion(const std::wstring& path, int32_t row_first,
                                                       int32_t row_last, int32_t col_first,
                                                       int32_t col_last) const = 0;
    // A clear map of the store (width store columns, height store rows, origin 0, 0).
    virtual std::shared_ptr<CCheckMap> CreateCheckMap() const = 0;
    virtual ~ILayer() = default;
};

// Replaces one stored cell value; the answer depends on the value alone
// (a layer may transform its cells on several threads at once).
class ITransformerINT32 {
public:
    virtual int32_t Transform(int32_t value) const = 0;
    virtual ~ITransformerINT32() = default;
};

// The transformer whose result is its fixed value whatever the input: the
// id rasters of the sampling engines fill a whole store with -1 through it.
class t_fill final : public ITransformerINT32 {
public:
    explicit t_fill(int32_t value) : m_Value(value) {}
    int32_t Transform(int32_t) const override { return m_Value; }

private:
    int32_t m_Value;
};

// Integer layer: class layers (cells hold signed census indices) and
// patch-id layers (cells hold plain values).
class ILayer_INT32 : public ILayer {
public:
    // Fills this layer as a window onto source through the stencil; answers
    // the share of the window's inside cells lying outside the landscape.
    virtual double ApplyStencil(const ILayer_INT32& source, const CStencil& stencil, bool allow_outside) = 0;
    // Writes one data row from C class values; answers true.
    virtual bool PutRow(int32_t row, const int32_t* values) = 0;
    // C values of the data columns: class values, or stored indices when raw.
    virtual void GetRow(int32_t row, int32_t* values) const = 0;
    virtual void set_Cell(int32_t row, int32_t column, int32_t value) = 0;
    virtual int32_t get_Cell(int32_t row, int32_t column) const = 0;
    virtual bool is_Inside(int32_t row, int32_t column) const = 0;
    virtual std::shared_ptr<ICensus> get_Census() const = 0;
    virtual ILayer_INFO<int32_t>& get_LayerInfo() const = 0;
    // Every stored value, frame included, through the transformer.
    virtual void Transform(const ITransformerINT32& transformer) = 0;
    virtual void set_Raw(bool raw) = 0;
    // Temporary-file snapshot of the store.
    virtual bool swap_Out() = 0;
    virtual bool swap_In() = 0;
    virtual bool swap_Close() = 0;
    // Restricts the census (and, with clear_outside, the cells) to the
    // cells the mask selects.
    virtual void ApplyMask(const CCheckMap& mask, bool clear_outside) = 0;

    // Direct access to the contiguous store (see the geometry above).
    virtual int32_t* get_CellPtr(int32_t row, int32_t column) = 0;
    virtual const int32_t* get_CellPtr(int32_t row, int32_t column) const = 0;
    // The shared layer information (get_LayerInfo as a shared pointer).
    virtual std::shared_ptr<ILayer_INFO<int32_t>> get_LayerInfoPtr() const = 0;
};

// Float layer: cells hold the values themselves.
class ILayer_FLT32 : public ILayer {
public:
    // Writes C values into the data columns, each truncated toward zero.
    virtual bool PutRow(int32_t row, const float* values) = 0;
    virtual void GetRow(int32_t row, float* values) const = 0;
    virtual float* get_CellPtr(int32_t row, int32_t column) = 0;
    virtual const float* get_CellPtr(int32_t row, int32_t column) const = 0;
    virtual bool is_Inside(int32_t row, int32_t column) const = 0;
    virtual float get_Cell(int32_t row, int32_t column) const = 0;
    virtual void set_Cell(int32_t row, int32_t column, float value) = 0;
    // Every cell of the store, frame included.
    virtual void Fill(float value) = 0;
    // Fill with the negated background value the layer information holds now.
    virtual void FillOutside() = 0;
    virtual ILayer_INFO<float>& get_LayerInfo() const = 0;
    virtual std::shared_ptr<ILayer_INFO<float>> get_LayerInfoPtr() const = 0;
};

using LayerINT32Ptr = std::shared_ptr<ILayer_INT32>;
using LayerFLT32Ptr = std::shared_ptr<ILayer_FLT32>;

// Throws a vlm_exception with a clear message when the layer's store
// exceeds the 16-bit store coordinates of patch analysis.
void RequirePatchStoreExtent(const ILayer& layer);
// The same test on the store a layer of the given information would have
// (rows + 2 * frame, columns + 2 * frame).
void RequirePatchStoreExtent(int64_t data_rows, int64_t data_cols, int32_t frame_width);

// Helpers shared by the in-memory layers.
namespace layer_detail {
struct LayerGeometry {
    int32_t frame_width = 0;
    int32_t row_count = 0;
    int32_t col_count = 0;
    int32_t store_rows = 0;
    int32_t store_cols = 0;
    int32_t row_bgn = 0;
    int32_t row_end = 0;
    int32_t col_bgn = 0;
    int32_t col_end = 0;
    size_t cell_count = 0;  // store cells, 64-bit
};
// Negative counts are taken as 0; a store past 32-bit coordinates throws vlm_exception.
void ComputeGeometry(int32_t row_count, int32_t col_count, int32_t frame_width, LayerGeometry& g);
// std::out_of_range unless 0 <= first <= last < store size on both axes.
void CheckRegion(const LayerGeometry& g, int32_t row_first, int32_t row_last, int32_t col_first, int32_t col_last);
// Allocates the store of the geometry, every cell set to initial, and its table of row starts.
template <typename T>
void AllocateStore(const LayerGeometry& g, T initial, LargeArray<T>& cells, std::vector<T*>& rows) {
    cells = MakeLargeArray<T>(g.cell_count);
    std::fill_n(cells.get(), g.cell_count, initial);
    rows.resize(static_cast<size_t>(g.store_rows));
    for (size_t r = 0; r < rows.size(); ++r) rows[r] = cells.get() + r * static_cast<size_t>(g.store_cols);
}
// Creates (or empties) the file; a failure is logged and answered as a stream in failed state.
std::shared_ptr<std::wofstream> OpenDumpFile(const std::wstring& path);
// The text of DumpRegion over a store of the given size: checks the region,
// opens the file and writes one line per row, each cell through
// write_cell(stream, row, column), joined by ", ", and a final empty line.
template <class WriteCell>
std::shared_ptr<std::wofstream> DumpRegionText(int32_t store_rows, int32_t store_cols, const std::wstring& path,
                                               int32_t row_first, int32_t row_last, int32_t col_first,
                                               int32_t col_last, WriteCell write_cell) {
    LayerGeometry g;
    g.store_rows = store_rows;
    g.store_cols = store_cols;
    CheckRegion(g, row_first, row_last, col_first, col_last);
    auto stream = OpenDumpFile(path);
    if (!stream->is_open()) return stream;
    for (int32_t r = row_first; r <= row_last; ++r) {
        for (int32_t c = col_first; c <= col_last; ++c) {
            if (c != col_first) *stream << L", ";
            write_cell(*stream, r, c);
        }
        *stream << L"\n";
    }
    *stream << L"\n";
    stream->flush();
    return stream;
}
}  // namespace layer_detail

}  // namespace vlm
