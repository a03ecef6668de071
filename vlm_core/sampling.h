// The sampling frame of the tile and point analyses: samples cut from a
// landscape layer through a stencil, the partitioners that hand them out one
// by one, and the analysis of one sample as a landscape of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine_base.h"
#include "stencil.h"
#include "stenciltraits.h"

namespace vlm {

class CStencil;
class ILayer_INT32;
class IModel_CAT;
class IScanner;

// ---------------------------------------------------------------------------
// Samples

class ILayerPartition_INT32 {
public:
    // A further reference to the sample layer; empty when the sample has none.
    virtual std::shared_ptr<ILayer_INT32> GetLayer() = 0;
    virtual bool HasLayer() = 0;
    virtual int32_t GetId() = 0;
    virtual ~ILayerPartition_INT32() = default;
};

// A point or random-window sample.
class CLayerPartition : public ILayerPartition_INT32 {
public:
    CLayerPartition(std::shared_ptr<ILayer_INT32> layer, int32_t id) : m_Id(id), m_Layer(std::move(layer)) {}
    std::shared_ptr<ILayer_INT32> GetLayer() override { return m_Layer; }
    bool HasLayer() override { return m_Layer != nullptr; }
    int32_t GetId() override { return m_Id; }

private:
    int32_t m_Id;
    std::shared_ptr<ILayer_INT32> m_Layer;
};

// A uniform tile sample.
class CLayerPartition_XUNI : public ILayerPartition_INT32 {
public:
    CLayerPartition_XUNI(std::shared_ptr<ILayer_INT32> layer, int32_t id) : m_Id(id), m_Layer(std::move(layer)) {}
    std::shared_ptr<ILayer_INT32> GetLayer() override { return m_Layer; }
    bool HasLayer() override { return m_Layer != nullptr; }
    int32_t GetId() override { return m_Id; }

private:
    int32_t m_Id;
    std::shared_ptr<ILayer_INT32> m_Layer;
};

// ---------------------------------------------------------------------------
// Partitioners

class ILayerPartitioner_INT32 {
public:
    // The next sample, a sample without layer (a rejected tile) or an empty
    // pointer (a rejected point, or the end).
    virtual std::shared_ptr<ILayerPartition_INT32> NextPartition() = 0;
    // Writes the raster of sample ids beside the input file.
    virtual void SaveIdGrid() = 0;
    virtual int32_t GetCount() = 0;
    virtual int32_t GetCurrentIndex() = 0;
    virtual ~ILayerPartitioner_INT32() = default;
};

// Tile record of the uniform tiles (store coordinates of the top left cell).
struct TileRecord {
    int32_t m_Id = 0;
    int32_t m_Row = 0;
    int32_t m_Col = 0;
    int32_t m_Side = 0;
};

// The uniform tiles of a landscape, row by row from its first data cell.
class CLayerPartitioner_XUNI : public ILayerPartitioner_INT32 {
public:
    CLayerPartitioner_XUNI(std::shared_ptr<ILayer_INT32> layer, int32_t tile_side, double border_percent);
    std::shared_ptr<ILayerPartition_INT32> NextPartition() override;
    void SaveIdGrid() override;
    int32_t GetCount() override { return static_cast<int32_t>(m_Tiles.size()); }
    int32_t GetCurrentIndex() override { return m_CurrentIndex; }
    const std::vector<TileRecord>& get_Tiles() const { return m_Tiles; }

private:
    std::shared_ptr<ILayer_INT32> m_Layer;
    int32_t m_TileSide;
    int32_t m_CurrentIndex = -1;
    std::shared_ptr<CStencil> m_Stencil;
    double m_BorderPercent;
    std::vector<TileRecord> m_Tiles;
};

// Point record: id and store row and column of the landscape.
struct SamplePoint {
    int32_t m_Id = 0;
    int32_t m_Row = 0;
    int32_t m_Col = 0;
};

// The user's points (point table or point raster) whose windows fit the landscape.
class CLayerPartitioner_PUPP : public ILayerPartitioner_INT32 {
public:
    CLayerPartitioner_PUPP(std::shared_ptr<ILayer_INT32> layer, std::shared_ptr<CStencil> stencil, bool use_grid,
                           const std::wstring& grid_info, const std::wstring& table_path, double border_percent);
    std::shared_ptr<ILayerPartition_INT32> NextPartition() override;
    void SaveIdGrid() override;
    int32_t GetCount() override { return static_cast<int32_t>(m_Samples.size()); }
    int32_t GetCurrentIndex() override { return m_CurrentIndex; }
    const std::vector<SamplePoint>& get_Samples() const { return m_Samples; }

    bool IsRowAdmissible(int32_t row) const { return row >= m_RowMin && row <= m_RowMax; }
    bool IsColAdmissible(int32_t col) const { return col >= m_ColMin && col <= m_ColMax; }

private:
    void BuildPointsFromTable();
    void BuildPointsFromGrid();

    std::shared_ptr<ILayer_INT32> m_Layer;
    double m_BorderPercent;
    std::vector<SamplePoint> m_Samples;
    std::shared_ptr<CStencil> m_Stencil;
    bool m_UseGrid;
    std::wstring m_GridInfo;
    std::wstring m_TablePath;
    int32_t m_CurrentIndex = -1;
    int32_t m_RowMin = 0;
    int32_t m_RowMax = -1;
    int32_t m_ColMin = 0;
    int32_t m_ColMax = -1;
};

// Random windows, with or without overlap, drawn until the requested count
// is reached or the draw limit (50 x count rejected draws) is exceeded.
class CLayerPartitioner_RAND : public ILayerPartitioner_INT32 {
public:
    CLayerPartitioner_RAND(std::shared_ptr<ILayer_INT32> layer, std::shared_ptr<CStencil> stencil, int32_t count,
                           double border_percent, bool allow_overlap);
    std::shared_ptr<ILayerPartition_INT32> NextPartition() override;
    void SaveIdGrid() override;
    int32_t GetCount() override { return m_Count; }
    int32_t GetCurrentIndex() override { return static_cast<int32_t>(m_Samples.size()); }
    virtual bool AcceptsCentre(int32_t row, int32_t col);
    virtual bool IsClearOfOthers(int32_t row, int32_t col);

    // False when the landscape is too small for a single window.
    bool HasAdmissibleCentre() const { return m_RowMin <= m_RowMax && m_ColMin <= m_ColMax; }
    const std::vector<SamplePoint>& get_Samples() const { return m_Samples; }
    int32_t get_RejectedDraws() const { return m_Rejected; }

private:
    bool m_AllowOverlap;
    std::shared_ptr<ILayer_INT32> m_Layer;
    int32_t m_Count;
    double m_BorderPercent;
    std::vector<SamplePoint> m_Samples;  // (sample number, centre row, centre column)
    std::shared_ptr<CStencil> m_Stencil;
    int32_t m_RowMin = 0;
    int32_t m_RowMax = -1;
    int32_t m_ColMin = 0;
    int32_t m_ColMax = -1;
    int32_t m_Rejected = 0;
    int32_t m_DrawLimit = 0;
};

std::shared_ptr<CLayerPartitioner_XUNI> CreatePartitioner_XUNI(std::shared_ptr<ILayer_INT32> layer,
                                                               int32_t tile_side, double border_percent);
std::shared_ptr<CLayerPartitioner_PUPP> CreatePartitioner_PUPP(std::shared_ptr<ILayer_INT32> layer,
                                                               std::shared_ptr<CStencil> stencil, bool use_grid,
                                                               const std::wstring& grid_info,
                                                               const std::wstring& table_path, double border_percent);
std::shared_ptr<CLayerPartitioner_RAND> CreatePartitioner_RAND(std::shared_ptr<ILayer_INT32> layer,
                                                               std::shared_ptr<CStencil> stencil, int32_t count,
                                                               double border_percent, bool allow_overlap);

// ---------------------------------------------------------------------------
// Random source of the random windows: one Mersenne twister per process,
// seeded on first use from the clock (seconds since 1970, low 32 bits).

// A value drawn uniformly from minimum to maximum, both included.
int32_t RandomInt(int32_t minimum, int32_t maximum);
// Seeds the shared generator anew (repeatable runs, tests).
void SeedRandomGenerator(uint32_t seed);

// ---------------------------------------------------------------------------
// The sampling engines and the analysis of one sample

// Base of the engines that analyse their layers sample by sample.
class CEngine_SAMPLING : public CEngine_BASE {
public:
    using CEngine_BASE::CEngine_BASE;

    int32_t get_RunNumber() const { return GetRunNumber(); }
    const std::shared_ptr<IModel_CAT>& get_Model() const { return m_Model; }
    void AppendResultSet(std::shared_ptr<IResultsetSTD> results) { m_ResultSets.push_back(std::move(results)); }

protected:
    // Builds the kernel stencil (side flag off, border 1) from the kernel
    // numerics of the engine's type and the layer's cell size. A kernel that
    // has no stencil (a shape other than square and circle, a radius below
    // one cell) is logged as an error and answered as an empty pointer.
    std::shared_ptr<CStencil> MakeKernelStencil(const ILayer_INT32& layer, const StencilKernelIds& ids);

    // The layer analysis of the random-points engines: kernel from the four
    // kernel ids, requested count and border percent from their numerics,
    // windows drawn with or without overlap, end line (one %d), id grid.
    int32_t AnalyseRandomDataset(const std::shared_ptr<ILayer_INT32>& layer_lnd, const StencilKernelIds& kernel_ids,
                                 int32_t count_id, int32_t border_id, bool allow_overlap, const wchar_t* end_line);
};

// Scans the sample layer, computes it and has the analyst write the selected
// metrics into a new result set named after the sample, appended to the
// engine's result sets: 1. 10 (and nothing appended) when the sample holds
// no landscape.
int32_t AnalyseSample(CEngine_SAMPLING& engine, const std::shared_ptr<ILayer_INT32>& layer_lnd,
                      const std::shared_ptr<IScanner>& scanner);

// ---------------------------------------------------------------------------
// Helpers shared by the partitioners

// The stencil of the given kernel; an empty pointer when the kernel has no
// stencil (CStencil::CheckKernel).
std::shared_ptr<CStencil> MakeSamplingStencil(int32_t side_flag, int32_t shape, int32_t size, int32_t border);

// The window of the source under the placed stencil as a new layer named
// name (frame 1, store of the stencil's size); share receives the part of the
// window's inside cells that lie outside the landscape.
std::shared_ptr<ILayer_INT32> CutWindow(const std::shared_ptr<ILayer_INT32>& source, const CStencil& stencil,
                                        const std::wstring& name, double& share);

// share x 100 <= border percent (equality within rounding accepts).
inline bool PassesShareTest(double share, double border_percent) {
    return IsShareWithinAllowance(share, border_percent);
}

// The first "<folder of source_name>/<pattern % n>" (n = 1, 2, ...) under which
// nothing exists; pattern holds one %05d.
std::wstring MakeIdGridPath(const std::wstring& source_name, const wchar_t* pattern);

// Every stored cell of the layer, frame included, set to value.
void FillLayer(ILayer_INT32& layer, int32_t value);

}  // namespace vlm
