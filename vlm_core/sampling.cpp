#include "sampling.h"

#include <boost/random/mersenne_twister.hpp>
#include <boost/random/uniform_int_distribution.hpp>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include "census.h"
#include "grd_batch.h"
#include "landscape.h"
#include "layer.h"
#include "layer_info.h"
#include "layer_int32mem.h"
#include "model_cat.h"
#include "pointtable.h"
#include "progress.h"
#include "resultsetstd.h"
#include "scanner.h"
#include "session.h"
#include "stencil.h"
#include "stenciltraits.h"
#include "textconv.h"
#include "vlm_analyst.h"
#include "vlm_defs.h"
#include "vlm_services.h"

namespace vlm {

namespace {

class CFillTransformer final : public ITransformerINT32 {
public:
    explicit CFillTransformer(int32_t value) : m_Value(value) {}
    int32_t Transform(int32_t) const override { return m_Value; }

private:
    int32_t m_Value;
};

// Writes the layer (already turned into an id grid) under path and logs the outcome.
void SaveGrid(const std::shared_ptr<ILayer_INT32>& layer, const std::wstring& path, const wchar_t* saved,
              const wchar_t* failed) {
    int32_t result = vlmFailure;
    if (auto session = get_Session()) result = session->get_IOServices()->SaveLayerINT32(layer, path);
    LogAdd(lmtMessage, wfmt(result == vlmSuccess ? saved : failed, path));
}

// Radius in cells of a kernel stencil made by radius.
int32_t StencilRadius(const CStencil& stencil) { return stencil.get_Size(); }

struct SharedGenerator {
    std::mutex lock;
    boost::random::mt19937 engine;
    SharedGenerator() : engine(static_cast<uint32_t>(static_cast<uint64_t>(std::time(nullptr)) & 0xffffffffu)) {}
};

SharedGenerator& Generator() {
    static SharedGenerator generator;  // made once, on the first draw
    return generator;
}

}  // namespace

// ---------------------------------------------------------------------------
// Helpers

std::shared_ptr<CStencil> MakeSamplingStencil(int32_t side_flag, int32_t shape, int32_t size, int32_t border) {
    if (!CStencil::CheckKernel(side_flag, shape, size, border).empty()) return nullptr;
    return std::make_shared<CStencil>(side_flag, shape, size, border);
}

std::shared_ptr<ILayer_INT32> CutWindow(const std::shared_ptr<ILayer_INT32>& source, const CStencil& stencil,
                                        const std::wstring& name, double& share) {
    std::shared_ptr<ILayer_INFO<int32_t>> info(source->get_LayerInfo().clone_INT32());
    info->set_NameExternal(name);
    info->set_RowCount(stencil.get_Height() - 2 * stencil.get_Border());
    info->set_ColCount(stencil.get_Width() - 2 * stencil.get_Border());
    std::shared_ptr<ILayer_INT32> window = create_Layer_INT32MEM(info);
    share = window->ApplyStencil(*source, stencil, true);
    return window;
}

std::wstring MakeIdGridPath(const std::wstring& source_name, const wchar_t* pattern) {
    const std::filesystem::path folder = ToPath(source_name).parent_path();
    for (int64_t n = 1;; ++n) {
        const std::filesystem::path candidate = folder / ToPath(wfmt(pattern, n));
        if (!std::filesystem::exists(std::filesystem::symlink_status(candidate))) return FromPath(candidate);
    }
}

void FillLayer(ILayer_INT32& layer, int32_t value) { layer.Transform(CFillTransformer(value)); }

// ---------------------------------------------------------------------------
// Random source

int32_t RandomInt(int32_t minimum, int32_t maximum) {
    if (minimum > maximum) throw std::invalid_argument("RandomInt: minimum > maximum");
    SharedGenerator& g = Generator();
    boost::random::uniform_int_distribution<int> distribution(minimum, maximum);
    return distribution(g.engine);
}

void SeedRandomGenerator(uint32_t seed) {
    SharedGenerator& g = Generator();
    std::lock_guard<std::mutex> hold(g.lock);
    g.engine.seed(seed);
}

// ---------------------------------------------------------------------------
// Analysis of one sample

int32_t AnalyseSample(CEngine_SAMPLING& engine, const std::shared_ptr<ILayer_INT32>& layer_lnd,
                      const std::shared_ptr<IScanner>& scanner) {
    if (!layer_lnd) throw std::invalid_argument("layer_lnd");
    std::shared_ptr<CLandscape> landscape = scanner->ScanLandscape(layer_lnd, nullptr);
    const std::wstring name = layer_lnd->get_LayerInfo().get_NameExternal();
    std::shared_ptr<IResultsetSTD> results = CreateResultsetSTD(engine.get_RunNumber(), name);
    if (!landscape) return vlmFailure;
    landscape->AnalysePatchLevel(layer_lnd);
    landscape->AnalyseClassAndLandscapeLevel(layer_lnd);
    const bool patch = engine.IsPatchLevelRequired();
    const bool cls = engine.IsClassLevelRequired();
    const bool land = engine.IsLandscapeLevelRequired();
    {
        std::shared_ptr<IVLM_Analyst> analyst = create_VLM_Analyst(name, layer_lnd, results, engine.get_Model(), landscape);
        analyst->Run(patch, cls, land);
    }
    engine.AppendResultSet(results);
    return vlmSuccess;
}

std::shared_ptr<CStencil> CEngine_SAMPLING::MakeKernelStencil(const ILayer_INT32& layer, const StencilKernelIds& ids) {
    const CStencilTraits traits(m_Model, layer.get_CellSize(), ids);
    const int32_t radius = traits.get_RadiusCells();
    const std::wstring why = CStencil::CheckKernel(0, traits.m_KernelShape, radius, 1);
    if (!why.empty()) {
        LogAdd(lmtError, why);
        return nullptr;
    }
    return std::make_shared<CStencil>(0, traits.m_KernelShape, radius, 1);
}

int32_t CEngine_SAMPLING::AnalyseRandomDataset(const std::shared_ptr<ILayer_INT32>& layer_lnd,
                                               const StencilKernelIds& kernel_ids, int32_t count_id, int32_t border_id,
                                               bool allow_overlap, const wchar_t* end_line) {
    if (!layer_lnd) throw std::invalid_argument("layer_lnd");
    std::shared_ptr<CStencil> stencil = MakeKernelStencil(*layer_lnd, kernel_ids);
    if (!stencil) return vlmFailure;
    const double requested = std::trunc(m_Model->get_Numeric(count_id));
    const int32_t count = requested > static_cast<double>(INT32_MAX / 50)
                              ? INT32_MAX / 50
                              : (requested < 0.0 ? 0 : static_cast<int32_t>(requested));
    const double border_percent = m_Model->get_Numeric(border_id);
    std::shared_ptr<CLayerPartitioner_RAND> partitioner =
        CreatePartitioner_RAND(layer_lnd, stencil, count, border_percent, allow_overlap);
    const int32_t total = partitioner->GetCount();
    if (count > 0 && !partitioner->HasAdmissibleCentre())
        LogAdd(lmtError, L"The landscape has fewer rows or columns than one sampling window; no sample can be drawn.");
    std::shared_ptr<IProgressReporter> inner = MakeProgressReporter(true);
    std::shared_ptr<IScanner> scanner = CreateScanner(m_Model, inner);
    int32_t analysed = 0;
    int32_t empty = 0;
    for (;;) {
        std::shared_ptr<ILayerPartition_INT32> partition = partitioner->NextPartition();
        if (!partition) break;
        const int32_t number = partition->GetId();
        if (!partition->HasLayer()) continue;
        m_Progress->SetText1(wfmt(L"Processing sample %d of %d(max).", number, total));
        if (AnalyseSample(*this, partition->GetLayer(), scanner) != vlmSuccess) ++empty;
        ++analysed;
    }
    LogAdd(lmtMessage, wfmt(end_line, analysed));
    partitioner->SaveIdGrid();
    if (empty > 0)
        LogAdd(lmtMessage, wfmt(L"%d samples contained no landscape, please review the file content and the border "
                                L"allowance.",
                                empty));
    return vlmSuccess;
}

// ---------------------------------------------------------------------------
// Uniform tiles

CLayerPartitioner_XUNI::CLayerPartitioner_XUNI(std::shared_ptr<ILayer_INT32> layer, int32_t tile_side,
                                               double border_percent)
    : m_Layer(std::move(layer)), m_TileSide(tile_side), m_BorderPercent(border_percent) {
    if (!m_Layer) throw std::invalid_argument("layer_lnd");
    if (m_TileSide < 1) throw std::invalid_argument("tile side below one cell");
    const int32_t rows = m_Layer->get_RowEnd() - m_Layer->get_RowBgn();
    const int32_t cols = m_Layer->get_ColEnd() - m_Layer->get_ColBgn();
    const int32_t tile_rows = rows / m_TileSide;
    const int32_t tile_cols = cols / m_TileSide;
    if (tile_rows > 0 && tile_cols > 0) {
        m_Tiles.reserve(static_cast<size_t>(tile_rows) * static_cast<size_t>(tile_cols));
        for (int32_t i = 0; i < tile_rows; ++i)
            for (int32_t j = 0; j < tile_cols; ++j)
                m_Tiles.push_back({i * tile_cols + j + 1, m_Layer->get_RowBgn() + i * m_TileSide,
                                   m_Layer->get_ColBgn() + j * m_TileSide, m_TileSide});
    }
    m_Stencil = std::make_shared<CStencil>(1, ksSquare, m_TileSide, 1);
}

std::shared_ptr<ILayerPartition_INT32> CLayerPartitioner_XUNI::NextPartition() {
    ++m_CurrentIndex;
    if (m_CurrentIndex >= GetCount()) return nullptr;
    const TileRecord& tile = m_Tiles[static_cast<size_t>(m_CurrentIndex)];
    m_Stencil->set_Origin(tile.m_Row - 1, tile.m_Col - 1);
    m_Stencil->set_Centre(tile.m_Row - 1 + m_Stencil->get_Height() / 2, tile.m_Col - 1 + m_Stencil->get_Width() / 2);
    double share = 1.0;
    std::shared_ptr<ILayer_INT32> window = CutWindow(m_Layer, *m_Stencil, wfmt(L"tile_%04d", tile.m_Id), share);
    if (!PassesShareTest(share, m_BorderPercent)) return std::make_shared<CLayerPartition_XUNI>(nullptr, -1);
    return std::make_shared<CLayerPartition_XUNI>(std::move(window), tile.m_Id);
}

void CLayerPartitioner_XUNI::SaveIdGrid() {
    const std::wstring path = MakeIdGridPath(m_Layer->get_LayerInfo().get_NameExternal(), L"tiles%05d");
    if (std::filesystem::exists(std::filesystem::symlink_status(ToPath(path)))) {
        LogAdd(lmtError, L"Error(s) encountered while trying to create output tile grid.");
        return;
    }
    m_Layer->set_Raw(true);
    FillLayer(*m_Layer, -1);
    for (const TileRecord& tile : m_Tiles)
        for (int32_t r = tile.m_Row; r < tile.m_Row + tile.m_Side; ++r)
            for (int32_t c = tile.m_Col; c < tile.m_Col + tile.m_Side; ++c) m_Layer->set_Cell(r, c, tile.m_Id);
    SaveGrid(m_Layer, path, L"Tile ID file saved as: %s", L"Failed to save Tile ID file as: %s");
}

std::shared_ptr<CLayerPartitioner_XUNI> CreatePartitioner_XUNI(std::shared_ptr<ILayer_INT32> layer,
                                                               int32_t tile_side, double border_percent) {
    return std::make_shared<CLayerPartitioner_XUNI>(std::move(layer), tile_side, border_percent);
}

// ---------------------------------------------------------------------------
// User points

CLayerPartitioner_PUPP::CLayerPartitioner_PUPP(std::shared_ptr<ILayer_INT32> layer, std::shared_ptr<CStencil> stencil,
                                               bool use_grid, const std::wstring& grid_info,
                                               const std::wstring& table_path, double border_percent)
    : m_Layer(std::move(layer)),
      m_BorderPercent(border_percent),
      m_Stencil(std::move(stencil)),
      m_UseGrid(use_grid),
      m_GridInfo(grid_info),
      m_TablePath(table_path) {
    if (!m_Layer) throw std::invalid_argument("layer_lnd");
    if (!m_Stencil) throw std::invalid_argument("stencil");
    const int32_t r = StencilRadius(*m_Stencil);
    m_RowMin = m_Layer->get_RowBgn() + r;
    m_RowMax = m_Layer->get_RowEnd() - r - 1;
    m_ColMin = m_Layer->get_ColBgn() + r;
    m_ColMax = m_Layer->get_ColEnd() - r - 1;
    try {
        if (m_UseGrid)
            BuildPointsFromGrid();
        else
            BuildPointsFromTable();
    } catch (const std::bad_alloc&) {
        // the points gathered so far are used
    } catch (const std::exception&) {
    }
    if (m_Samples.empty())
        LogAdd(lmtError, L"The input data provided does not contain any valid points. Please review and try again.");
}

void CLayerPartitioner_PUPP::BuildPointsFromTable() {
    std::shared_ptr<IPointTable> table = CreatePointTable();
    if (table->Load(m_TablePath) != vlmSuccess) return;
    const int32_t f = m_Layer->get_FrameWidth();
    for (int32_t i = table->get_IdxBegin(); i < table->get_Count(); ++i) {
        const PointRecord p = table->get_Point(i);
        const int64_t row = static_cast<int64_t>(f) + p.m_Row;
        const int64_t col = static_cast<int64_t>(f) + p.m_Col;
        if (row < m_RowMin || row > m_RowMax || col < m_ColMin || col > m_ColMax) continue;
        m_Samples.push_back({p.m_ID, static_cast<int32_t>(row), static_cast<int32_t>(col)});
    }
}

void CLayerPartitioner_PUPP::BuildPointsFromGrid() {
    std::shared_ptr<ISession> session = get_Session();
    std::shared_ptr<ILayer_INFO<int32_t>> info;
    if (session) info = session->get_BatchLiner()->LayerInfoFromBatchLine(CBatchEntry(m_GridInfo, false));
    if (!info) {
        LogAdd(lmtError, wfmt(L"Invalid point grid specification: %s", m_GridInfo));
        return;
    }
    std::shared_ptr<ILayer_INT32> grid = session->get_IOServices()->LoadLayerINT32(info);
    if (!grid) return;
    const std::shared_ptr<ICensus> census = grid->get_Census();
    for (int32_t row = grid->get_RowBgn(); row < grid->get_RowEnd(); ++row)
        for (int32_t col = grid->get_ColBgn(); col < grid->get_ColEnd(); ++col) {
            const int32_t v = grid->get_Cell(row, col);
            if (v == -2 || !IsRowAdmissible(row) || !IsColAdmissible(col)) continue;
            m_Samples.push_back({census->get_ClassOf(v), row, col});
        }
}

std::shared_ptr<ILayerPartition_INT32> CLayerPartitioner_PUPP::NextPartition() {
    ++m_CurrentIndex;
    if (m_CurrentIndex >= GetCount()) return nullptr;
    const SamplePoint& point = m_Samples[static_cast<size_t>(m_CurrentIndex)];
    m_Stencil->set_Centre(point.m_Row, point.m_Col);
    m_Stencil->set_Origin(point.m_Row - m_Stencil->get_Height() / 2, point.m_Col - m_Stencil->get_Width() / 2);
    double share = 1.0;
    std::shared_ptr<ILayer_INT32> window = CutWindow(m_Layer, *m_Stencil, wfmt(L"point_%04d", point.m_Id), share);
    if (!PassesShareTest(share, m_BorderPercent)) return nullptr;
    return std::make_shared<CLayerPartition>(std::move(window), point.m_Id);
}

void CLayerPartitioner_PUPP::SaveIdGrid() {
    const std::wstring path = MakeIdGridPath(m_Layer->get_LayerInfo().get_NameExternal(), L"points%05d");
    if (std::filesystem::exists(std::filesystem::symlink_status(ToPath(path)))) {
        LogAdd(lmtError, L"Error(s) encountered while trying to create output Sample ID grid.");
        return;
    }
    m_Layer->set_Raw(true);
    FillLayer(*m_Layer, -1);
    for (size_t i = 0; i < m_Samples.size(); ++i)
        m_Layer->set_Cell(m_Samples[i].m_Row, m_Samples[i].m_Col, static_cast<int32_t>(i + 1));
    SaveGrid(m_Layer, path, L"Sample ID file saved as: %s", L"Failed to save Sample ID file as: %s");
}

std::shared_ptr<CLayerPartitioner_PUPP> CreatePartitioner_PUPP(std::shared_ptr<ILayer_INT32> layer,
                                                               std::shared_ptr<CStencil> stencil, bool use_grid,
                                                               const std::wstring& grid_info,
                                                               const std::wstring& table_path, double border_percent) {
    return std::make_shared<CLayerPartitioner_PUPP>(std::move(layer), std::move(stencil), use_grid, grid_info,
                                                    table_path, border_percent);
}

// ---------------------------------------------------------------------------
// Random points

CLayerPartitioner_RAND::CLayerPartitioner_RAND(std::shared_ptr<ILayer_INT32> layer, std::shared_ptr<CStencil> stencil,
                                               int32_t count, double border_percent, bool allow_overlap)
    : m_AllowOverlap(allow_overlap),
      m_Layer(std::move(layer)),
      m_Count(count),
      m_BorderPercent(border_percent),
      m_Stencil(std::move(stencil)) {
    if (!m_Layer) throw std::invalid_argument("layer_lnd");
    if (!m_Stencil) throw std::invalid_argument("stencil");
    const int32_t r = StencilRadius(*m_Stencil);
    m_RowMin = m_Layer->get_RowBgn() + r;
    m_RowMax = m_Layer->get_RowEnd() - r - 1;
    m_ColMin = m_Layer->get_ColBgn() + r;
    m_ColMax = m_Layer->get_ColEnd() - r - 1;
    // 50 x count, held within int32 for any count.
    const int64_t limit = 50 * static_cast<int64_t>(m_Count > 0 ? m_Count : 0);
    m_DrawLimit = static_cast<int32_t>(limit > INT32_MAX - 1 ? INT32_MAX - 1 : limit);
}

std::shared_ptr<ILayerPartition_INT32> CLayerPartitioner_RAND::NextPartition() {
    if (static_cast<int64_t>(m_Samples.size()) >= m_Count) return nullptr;
    if (!HasAdmissibleCentre()) return nullptr;
    for (;;) {
        if (m_Rejected > m_DrawLimit) {
            LogAdd(lmtMessage, wfmt(L"Maximum number of point generation attempts reached [%d];", m_Rejected - 1));
            return nullptr;
        }
        const int32_t row = RandomInt(m_RowMin, m_RowMax);
        const int32_t col = RandomInt(m_ColMin, m_ColMax);
        bool accepted = m_Layer->get_Cell(row, col) > 0;
        if (accepted && !m_AllowOverlap) accepted = AcceptsCentre(row, col);
        std::shared_ptr<ILayer_INT32> window;
        const int32_t number = static_cast<int32_t>(m_Samples.size()) + 1;
        if (accepted) {
            m_Stencil->set_Centre(row, col);
            m_Stencil->set_Origin(row - m_Stencil->get_Height() / 2, col - m_Stencil->get_Width() / 2);
            double share = 1.0;
            window = CutWindow(m_Layer, *m_Stencil, wfmt(L"point_%04d", number), share);
            accepted = PassesShareTest(share, m_BorderPercent);
        }
        if (!accepted) {
            ++m_Rejected;
            continue;
        }
        m_Samples.push_back({number, row, col});
        return std::make_shared<CLayerPartition>(std::move(window), number);
    }
}

bool CLayerPartitioner_RAND::AcceptsCentre(int32_t row, int32_t col) { return IsClearOfOthers(row, col); }

bool CLayerPartitioner_RAND::IsClearOfOthers(int32_t row, int32_t col) {
    const int32_t r = StencilRadius(*m_Stencil);
    const int64_t d = 2 * static_cast<int64_t>(r);
    const int32_t shape = m_Stencil->get_Shape();
    if (shape != ksSquare && shape != ksCircle && shape != ksHexagon) return true;
    for (const SamplePoint& s : m_Samples) {
        const int64_t dr = static_cast<int64_t>(s.m_Row) - row;
        const int64_t dc = static_cast<int64_t>(s.m_Col) - col;
        if (shape == ksSquare) {
            if (std::llabs(dr) < d && std::llabs(dc) < d) return false;
        } else if (static_cast<double>(dr * dr + dc * dc) < static_cast<double>(d * d)) {
            return false;
        }
    }
    return true;
}

void CLayerPartitioner_RAND::SaveIdGrid() {
    const std::wstring path = MakeIdGridPath(m_Layer->get_LayerInfo().get_NameExternal(), L"points%05d");
    if (std::filesystem::exists(std::filesystem::symlink_status(ToPath(path)))) {
        LogAdd(lmtError, L"Error(s) encountered while trying to create output Sample ID grid.");
        return;
    }
    m_Layer->set_Raw(true);
    FillLayer(*m_Layer, -1);
    for (const SamplePoint& s : m_Samples) m_Layer->set_Cell(s.m_Row, s.m_Col, s.m_Id);
    SaveGrid(m_Layer, path, L"Sample ID file saved as: %s", L"Failed to save Sample ID file as: %s");
}

std::shared_ptr<CLayerPartitioner_RAND> CreatePartitioner_RAND(std::shared_ptr<ILayer_INT32> layer,
                                                               std::shared_ptr<CStencil> stencil, int32_t count,
                                                               double border_percent, bool allow_overlap) {
    return std::make_shared<CLayerPartitioner_RAND>(std::move(layer), std::move(stencil), count, border_percent,
                                                    allow_overlap);
}

}  // namespace vlm
