// A float layer whose rows arrive in bands, in row order, while a raster
// driver saving it reads them: the moving window hands over each band of its
// output rasters as soon as every window of those rows is done, and the save
// writes them without the whole raster ever being held.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "layer.h"

namespace vlm {

class CLayer_FLT32Band final : public ILayer_FLT32 {
public:
    // The geometry of a float layer of the record (frame width 1).
    explicit CLayer_FLT32Band(std::shared_ptr<ILayer_INFO<float>> info);

    // The producer's side. Waits while at least `max_rows` rows are held and
    // the reader is not itself waiting for rows still to come (a reader that
    // asks for more than is held must get them, or both would wait forever).
    void WaitForRoom(int32_t max_rows);
    // Hands over the data columns of `count` store rows from `first` on (the
    // row after the last handed over), row after row at `stride` floats.
    void Publish(int32_t first, int32_t count, const float* cells, size_t stride);
    // The reader gives up: rows it waits for, and later ones, throw.
    void Abort();
    // The reader is done (whatever its outcome): further rows are dropped.
    void Close();

    // ILayer
    int32_t get_Type() const override { return LAYER_TYPE_FLT32; }
    double get_CellSize() const override { return m_CellSize; }
    int32_t get_FrameWidth() const override { return 1; }
    int32_t get_RowBgn() const override { return m_RowBgn; }
    int32_t get_RowEnd() const override { return m_RowEnd; }
    int32_t get_ColBgn() const override { return m_ColBgn; }
    int32_t get_ColEnd() const override { return m_ColEnd; }
    int32_t get_StoreRowCount() const override { return m_StoreRowCount; }
    int32_t get_StoreColCount() const override { return m_StoreColCount; }
    // No store to dump or map: both throw std::logic_error.
    std::shared_ptr<std::wofstream> DumpRegion(const std::wstring& path, int32_t row_first, int32_t row_last,
                                               int32_t col_first, int32_t col_last) const override;
    std::shared_ptr<CCheckMap> CreateCheckMap() const override;

    // ILayer_FLT32: the reader's side. GetRow waits until the row was handed
    // over and lets every earlier row go; a row already let go, or any row
    // after Abort, throws std::runtime_error. The cell accessors and writers
    // throw std::logic_error: the rows are the producer's until handed over.
    bool PutRow(int32_t row, const float* values) override;
    void GetRow(int32_t row, float* values) const override;
    float* get_CellPtr(int32_t row, int32_t column) override;
    const float* get_CellPtr(int32_t row, int32_t column) const override;
    bool is_Inside(int32_t row, int32_t column) const override {
        return row >= 0 && row < m_StoreRowCount && column >= 0 && column < m_StoreColCount;
    }
    float get_Cell(int32_t row, int32_t column) const override;
    void set_Cell(int32_t row, int32_t column, float value) override;
    void Fill(float value) override;
    void FillOutside() override;
    ILayer_INFO<float>& get_LayerInfo() const override { return *m_LayerInfo; }
    std::shared_ptr<ILayer_INFO<float>> get_LayerInfoPtr() const override { return m_LayerInfo; }

private:
    struct Chunk {
        int32_t first = 0;
        int32_t count = 0;
        std::vector<float> cells;  // count rows of the data columns
    };

    std::shared_ptr<ILayer_INFO<float>> m_LayerInfo;
    double m_CellSize = 0.0;
    int32_t m_StoreRowCount = 0;
    int32_t m_StoreColCount = 0;
    int32_t m_RowBgn = 0;
    int32_t m_RowEnd = 0;
    int32_t m_ColBgn = 0;
    int32_t m_ColEnd = 0;

    mutable std::mutex m_Lock;
    mutable std::condition_variable m_Changed;
    mutable std::deque<Chunk> m_Chunks;
    mutable int32_t m_HeldRows = 0;
    mutable bool m_ReaderWaits = false;
    int32_t m_PublishedEnd = 0;  // the row after the last handed over
    bool m_Aborted = false;
    bool m_Closed = false;
};

}  // namespace vlm
