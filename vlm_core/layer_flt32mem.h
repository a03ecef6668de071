// The in-memory float layer: output grids (one value per window centre of
// the moving window). Same geometry as the integer class layer; no census.
#pragma once

#include <cassert>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "layer.h"

namespace vlm {

// A float layer held wholly in memory with no census: set_Cell stores values as given, and only
// PutRow truncates.
class CLayer_FLT32MEM final : public ILayer_FLT32 {
public:
    // Every cell, frame included, starts at the negated background value.
    CLayer_FLT32MEM(std::shared_ptr<ILayer_INFO<float>> info, int32_t frame_width);

    // ILayer
    int32_t get_Type() const override { return LAYER_TYPE_FLT32; }
    double get_CellSize() const override { return m_CellSize; }
    int32_t get_FrameWidth() const override { return m_FrameWidth; }
    // Data rows run from get_RowBgn up to, not including, get_RowEnd, and columns likewise; both
    // are offset by the frame width.
    int32_t get_RowBgn() const override { return m_RowBgn; }
    int32_t get_RowEnd() const override { return m_RowEnd; }
    int32_t get_ColBgn() const override { return m_ColBgn; }
    int32_t get_ColEnd() const override { return m_ColEnd; }
    int32_t get_StoreRowCount() const override { return m_StoreRowCount; }
    int32_t get_StoreColCount() const override { return m_StoreColCount; }
    std::shared_ptr<std::wofstream> DumpRegion(const std::wstring& path, int32_t row_first, int32_t row_last,
                                               int32_t col_first, int32_t col_last) const override;
    std::shared_ptr<CCheckMap> CreateCheckMap() const override;

    // ILayer_FLT32
    bool PutRow(int32_t row, const float* values) override;
    void GetRow(int32_t row, float* values) const override;
    // The store is allocated once, in the constructor, so the pointer stays usable for as long as
    // the layer lives.
    float* get_CellPtr(int32_t row, int32_t column) override { return cell(row, column); }
    const float* get_CellPtr(int32_t row, int32_t column) const override { return cell(row, column); }
    // Tests the whole store, frame included, not only the data area.
    bool is_Inside(int32_t row, int32_t column) const override {
        return row >= 0 && row < m_StoreRowCount && column >= 0 && column < m_StoreColCount;
    }
    // Bounds are checked only by the assert in cell(), so callers must pass store coordinates that
    // is_Inside accepts.
    float get_Cell(int32_t row, int32_t column) const override { return *cell(row, column); }
    void set_Cell(int32_t row, int32_t column, float value) override { *cell(row, column) = value; }
    void Fill(float value) override;
    void FillOutside() override;
    ILayer_INFO<float>& get_LayerInfo() const override { return *m_LayerInfo; }
    std::shared_ptr<ILayer_INFO<float>> get_LayerInfoPtr() const override { return m_LayerInfo; }

private:
    float* cell(int32_t row, int32_t column) const {
        assert(is_Inside(row, column));
        return m_Rows[static_cast<size_t>(row)] + column;
    }
    void CheckRow(int32_t row) const;

    // Fill writes this block as store rows × store columns cells, while cell(), PutRow and GetRow
    // reach cells through the row pointers in m_Rows.
    LargeArray<float> m_Cells;
    std::vector<float*> m_Rows;
    // Shared with whoever made the layer; get_LayerInfo hands out a reference to it that stays
    // valid while any owner keeps it.
    std::shared_ptr<ILayer_INFO<float>> m_LayerInfo;
    double m_CellSize = 0.0;
    int32_t m_FrameWidth = 0;
    int32_t m_StoreRowCount = 0;
    int32_t m_StoreColCount = 0;
    int32_t m_RowBgn = 0;
    int32_t m_RowEnd = 0;
    int32_t m_ColBgn = 0;
    int32_t m_ColEnd = 0;
    // The data-area size without the frame, never negative.
    int32_t m_RowCount = 0;
    int32_t m_ColCount = 0;
    // Both are copied from the record at construction, whereas FillOutside reads the record again.
    float m_NoDataValue = 0.0f;
    float m_BackgroundValue = 0.0f;
};

// A float layer with frame width 1.
std::shared_ptr<ILayer_FLT32> create_Layer_FLT32MEM(std::shared_ptr<ILayer_INFO<float>> info);

}  // namespace vlm
