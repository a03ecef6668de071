// The in-memory integer class layer: cells hold signed census indices
// (positive inside the landscape, negated outside; frame and no-data cells
// hold -2, the negated background index).
#pragma once

#include <cassert>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "layer.h"

namespace vlm {

class CLayer_INT32MEM final : public ILayer_INT32 {
public:
    // Makes the census (class limit, no-data, background of the record);
    // a refused census (|no-data| == |background|) ends the construction
    // with its error. Every cell starts at -2. Sizes are computed in 64 bits;
    // a negative row or column count is taken as 0.
    CLayer_INT32MEM(std::shared_ptr<ILayer_INFO<int32_t>> info, int32_t frame_width, uint64_t class_limit);
    ~CLayer_INT32MEM() override;
    CLayer_INT32MEM(const CLayer_INT32MEM&) = delete;
    CLayer_INT32MEM& operator=(const CLayer_INT32MEM&) = delete;

    // ILayer
    int32_t get_Type() const override { return LAYER_TYPE_INT32; }
    double get_CellSize() const override { return m_CellSize; }
    int32_t get_FrameWidth() const override { return m_FrameWidth; }
    int32_t get_RowBgn() const override { return m_RowBgn; }
    int32_t get_RowEnd() const override { return m_RowEnd; }
    int32_t get_ColBgn() const override { return m_ColBgn; }
    int32_t get_ColEnd() const override { return m_ColEnd; }
    int32_t get_StoreRowCount() const override { return m_StoreRowCount; }
    int32_t get_StoreColCount() const override { return m_StoreColCount; }
    std::shared_ptr<std::wofstream> DumpRegion(const std::wstring& path, int32_t row_first, int32_t row_last,
                                               int32_t col_first, int32_t col_last) const override;
    std::shared_ptr<CCheckMap> CreateCheckMap() const override;

    // ILayer_INT32
    double ApplyStencil(const ILayer_INT32& source, const CStencil& stencil, bool allow_outside) override;
    bool PutRow(int32_t row, const int32_t* values) override;
    void GetRow(int32_t row, int32_t* values) const override;
    void set_Cell(int32_t row, int32_t column, int32_t value) override { *cell(row, column) = value; }
    int32_t get_Cell(int32_t row, int32_t column) const override { return *cell(row, column); }
    bool is_Inside(int32_t row, int32_t column) const override {
        return row >= 0 && row < m_StoreRowCount && column >= 0 && column < m_StoreColCount;
    }
    std::shared_ptr<ICensus> get_Census() const override { return m_Census; }
    ILayer_INFO<int32_t>& get_LayerInfo() const override { return *m_LayerInfo; }
    void Transform(const ITransformerINT32& transformer) override;
    void set_Raw(bool raw) override { m_Raw = raw; }
    bool swap_Out() override;
    bool swap_In() override;
    bool swap_Close() override;
    void ApplyMask(const CCheckMap& mask, bool clear_outside) override;
    int32_t* get_CellPtr(int32_t row, int32_t column) override { return cell(row, column); }
    const int32_t* get_CellPtr(int32_t row, int32_t column) const override { return cell(row, column); }
    std::shared_ptr<ILayer_INFO<int32_t>> get_LayerInfoPtr() const override { return m_LayerInfo; }

    // Turns rows [row_first, row_end) of the store, written with class
    // values as PutRow takes them (through get_CellPtr), into census indices.
    // Cells and census (classes in order of first appearance, counts) end as
    // PutRow called on each row in turn leaves them; the rows are worked on
    // all threads. A loader fills the store on several threads at once.
    void IndexRows(int32_t row_first, int32_t row_end);

    bool get_Raw() const { return m_Raw; }
    // The temporary file's name (empty before the first swap_Out).
    const std::wstring& get_SwapFileName() const { return m_BufFileName; }

private:
    int32_t* cell(int32_t row, int32_t column) const {
        assert(is_Inside(row, column));
        return m_Rows[static_cast<size_t>(row)] + column;
    }
    void CheckRow(int32_t row) const;
    size_t StoreCellCount() const {
        return static_cast<size_t>(m_StoreRowCount) * static_cast<size_t>(m_StoreColCount);
    }
    bool OpenSwapFile();

    LargeArray<int32_t> m_Cells;
    std::vector<int32_t*> m_Rows;  // row starts
    std::shared_ptr<ICensus> m_Census;
    std::shared_ptr<ILayer_INFO<int32_t>> m_LayerInfo;
    double m_CellSize = 0.0;
    int32_t m_FrameWidth = 0;
    int32_t m_StoreRowCount = 0;
    int32_t m_StoreColCount = 0;
    int32_t m_RowBgn = 0;
    int32_t m_RowEnd = 0;
    int32_t m_ColBgn = 0;
    int32_t m_ColEnd = 0;
    int32_t m_RowCount = 0;
    int32_t m_ColCount = 0;
    int32_t m_NoDataValue = 0;
    int32_t m_BackgroundValue = 0;
    uint64_t m_ClassLimit = 0;
    bool m_Raw = false;
    // Temporary file of swap_Out / swap_In.
    std::FILE* m_BufSTREAM = nullptr;
    std::wstring m_BufFileName;
    bool m_SnapshotValid = false;
    // The source census whose copy m_Census is since the last ApplyStencil.
    std::weak_ptr<ICensus> m_StencilCensusSource;
};

// A layer with frame width 1 and no class limit.
std::shared_ptr<ILayer_INT32> create_Layer_INT32MEM(std::shared_ptr<ILayer_INFO<int32_t>> info);

// Turns the classes listed (census indices) into the replacement index,
// keeping each value's sign (0 counts as positive).
class CReclassBackground final : public ITransformerINT32 {
public:
    CReclassBackground(std::vector<int32_t> indices, int32_t replacement);
    int32_t Transform(int32_t value) const override;

private:
    std::vector<int32_t> m_Indices;  // sorted, absolute
    int32_t m_Replacement;
};

std::shared_ptr<ITransformerINT32> create_ReclassBackground(const std::vector<int32_t>& indices,
                                                           int32_t replacement);

// The pattern of the temporary file's name beside the layer's source file.
extern const wchar_t* const SWAP_FILE_PATTERN;  // "~vlm_tmp%dB"

}  // namespace vlm
