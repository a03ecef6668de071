// A read-only integer layer whose rows are worked out when asked, never
// stored: the id rasters of the sampling engines, which a driver reads row
// by row as it saves them, without a store as large as the landscape.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "layer.h"

namespace vlm {

class CLayer_INT32ROWS final : public ILayer_INT32 {
public:
    // row(store_row, values) writes the C values of a data row; frame cells
    // read as `frame`. Everything that would store a cell throws std::logic_error.
    using RowFn = std::function<void(int32_t store_row, int32_t* values)>;
    CLayer_INT32ROWS(std::shared_ptr<ILayer_INFO<int32_t>> info, int32_t frame_width, int32_t frame, RowFn row);

    // ILayer
    int32_t get_Type() const override { return LAYER_TYPE_INT32; }
    double get_CellSize() const override { return m_CellSize; }
    int32_t get_FrameWidth() const override { return m_Geometry.frame_width; }
    int32_t get_RowBgn() const override { return m_Geometry.row_bgn; }
    int32_t get_RowEnd() const override { return m_Geometry.row_end; }
    int32_t get_ColBgn() const override { return m_Geometry.col_bgn; }
    int32_t get_ColEnd() const override { return m_Geometry.col_end; }
    int32_t get_StoreRowCount() const override { return m_Geometry.store_rows; }
    int32_t get_StoreColCount() const override { return m_Geometry.store_cols; }
    std::shared_ptr<std::wofstream> DumpRegion(const std::wstring& path, int32_t row_first, int32_t row_last,
                                               int32_t col_first, int32_t col_last) const override;
    std::shared_ptr<CCheckMap> CreateCheckMap() const override;

    // ILayer_INT32
    double ApplyStencil(const ILayer_INT32& source, const CStencil& stencil, bool allow_outside) override;
    bool PutRow(int32_t row, const int32_t* values) override;
    void GetRow(int32_t row, int32_t* values) const override;
    void set_Cell(int32_t row, int32_t column, int32_t value) override;
    int32_t get_Cell(int32_t row, int32_t column) const override;
    bool is_Inside(int32_t row, int32_t column) const override {
        return row >= 0 && row < m_Geometry.store_rows && column >= 0 && column < m_Geometry.store_cols;
    }
    std::shared_ptr<ICensus> get_Census() const override;
    ILayer_INFO<int32_t>& get_LayerInfo() const override { return *m_LayerInfo; }
    void Transform(const ITransformerINT32& transformer) override;
    void set_Raw(bool) override {}
    bool swap_Out() override;
    bool swap_In() override;
    bool swap_Close() override;
    void ApplyMask(const CCheckMap& mask, bool clear_outside) override;
    int32_t* get_CellPtr(int32_t row, int32_t column) override;
    const int32_t* get_CellPtr(int32_t row, int32_t column) const override;
    std::shared_ptr<ILayer_INFO<int32_t>> get_LayerInfoPtr() const override { return m_LayerInfo; }

private:
    std::shared_ptr<ILayer_INFO<int32_t>> m_LayerInfo;
    layer_detail::LayerGeometry m_Geometry;
    double m_CellSize = 0.0;
    int32_t m_Frame = 0;
    RowFn m_Row;
};

}  // namespace vlm
