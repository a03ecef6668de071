// The patch-id layer: an integer raster of a class layer's geometry in
// which every cell of a patch holds the patch's identifier. Plain values,
// no census; the class-layer-only operations throw std::logic_error.
#pragma once

#include <cassert>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "layer.h"

namespace vlm {

class CLayer_PIDMEM final : public ILayer_INT32 {
public:
    // Every cell, frame included, starts at the negated background value.
    CLayer_PIDMEM(std::shared_ptr<ILayer_INFO<int32_t>> info, int32_t frame_width);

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
    // 0 is stored as the record's no-data value.
    void set_Cell(int32_t row, int32_t column, int32_t value) override {
        *cell(row, column) = value == 0 ? m_LayerInfo->get_NoDataValue() : value;
    }
    int32_t get_Cell(int32_t row, int32_t column) const override { return *cell(row, column); }
    bool is_Inside(int32_t row, int32_t column) const override {
        return row >= 0 && row < m_StoreRowCount && column >= 0 && column < m_StoreColCount;
    }
    std::shared_ptr<ICensus> get_Census() const override;
    ILayer_INFO<int32_t>& get_LayerInfo() const override { return *m_LayerInfo; }
    void Transform(const ITransformerINT32& transformer) override;
    void set_Raw(bool) override {}
    bool swap_Out() override;
    bool swap_In() override;
    bool swap_Close() override;
    void ApplyMask(const CCheckMap& mask, bool clear_outside) override;
    int32_t* get_CellPtr(int32_t row, int32_t column) override { return cell(row, column); }
    const int32_t* get_CellPtr(int32_t row, int32_t column) const override { return cell(row, column); }
    std::shared_ptr<ILayer_INFO<int32_t>> get_LayerInfoPtr() const override { return m_LayerInfo; }

private:
    int32_t* cell(int32_t row, int32_t column) const {
        assert(is_Inside(row, column));
        return m_Rows[static_cast<size_t>(row)] + column;
    }
    void CheckRow(int32_t row) const;

    LargeArray<int32_t> m_Cells;
    std::vector<int32_t*> m_Rows;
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
};

// The value a patch-id layer holds outside every patch: the negated
// background value of its record (as 32-bit two's complement). A saved id
// raster declares it as its no-data value, so that a GIS program shows the
// patches alone.
int32_t PidOutsideValue(const ILayer_INFO<int32_t>& info);

// A patch-id layer with frame width 1 over (a copy of) the class layer's
// information. Made for patch analysis: a store beyond 32767 rows or
// columns is refused with a vlm_exception.
std::shared_ptr<ILayer_INT32> CreatePidLayer(std::shared_ptr<ILayer_INFO<int32_t>> info);

}  // namespace vlm
