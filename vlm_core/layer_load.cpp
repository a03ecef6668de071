// Loading the grids a run reads, each failure said once naming the file, and
// the test that a grid of tiles or points lies on the landscape's grid.
#include "layer_load.h"

#include <cmath>

#include "grd_batch.h"
#include "inputfile.h"
#include "layer.h"
#include "session.h"
#include "textconv.h"

namespace vlm {

namespace {

// Two coordinates of one raster grid agree to a small part of a cell.
bool SameCoordinate(double a, double b, double cell) { return std::fabs(a - b) <= 1e-6 * (cell > 0.0 ? cell : 1.0); }

}  // namespace

bool LinesNameFile(const LogLines& lines, const std::wstring& path) {
    if (path.empty()) return false;
    const std::wstring shown = EscapeControls(path);
    for (const auto& line : lines)
        if (line.second.find(path) != std::wstring::npos || line.second.find(shown) != std::wstring::npos)
            return true;
    return false;
}

std::shared_ptr<ILayer_INT32> LoadLayerNamed(const std::shared_ptr<ILayer_INFO<int32_t>>& record,
                                             const std::wstring& failed) {
    std::shared_ptr<ISession> session = get_Session();
    if (!session || !record) {
        LogAdd(lmtError, failed);
        return nullptr;
    }
    LogLines said;
    std::shared_ptr<ILayer_INT32> layer;
    {
        const CLogCapture capture(said);
        layer = session->get_IOServices()->LoadLayerINT32(record);
    }
    LogAddLines(said);
    if (!layer && !LinesNameFile(said, record->get_NameExternal())) LogAdd(lmtError, failed);
    return layer;
}

std::shared_ptr<ILayer_INFO<int32_t>> GridRecordFromLine(const std::wstring& spec) {
    std::shared_ptr<ISession> session = get_Session();
    if (!session) return nullptr;
    return session->get_BatchLiner()->LayerInfoFromBatchLine(CBatchEntry(spec, false));
}

std::shared_ptr<ILayer_INT32> LoadGridFromLine(const std::wstring& spec, const std::wstring& invalid,
                                               const std::wstring& failed) {
    const std::shared_ptr<ILayer_INFO<int32_t>> record = GridRecordFromLine(spec);
    if (!record) {
        LogAdd(lmtError, invalid);
        return nullptr;
    }
    return LoadLayerNamed(record, failed);
}

bool GridSizeMatches(int32_t grid_rows, int32_t grid_cols, bool same_frame, const ILayer_INT32& land,
                     const wchar_t* what, const std::wstring& spec) {
    const int32_t land_rows = land.get_RowEnd() - land.get_RowBgn();
    const int32_t land_cols = land.get_ColEnd() - land.get_ColBgn();
    if (grid_rows == land_rows && grid_cols == land_cols && same_frame) return true;
    LogAdd(lmtError, wfmt(L"The %s (%d rows, %d columns) does not match the landscape (%d rows, %d columns): %s",
                          std::wstring(what), grid_rows, grid_cols, land_rows, land_cols, spec));
    return false;
}

bool GridLiesOnLandscape(const ILayer_INT32& grid, const ILayer_INT32& land, const wchar_t* what,
                         const std::wstring& spec) {
    // A grid cell marks the landscape cell of the same row and column: only a
    // grid of the landscape's very rows, columns, cells and corner says which.
    const int32_t grid_rows = grid.get_RowEnd() - grid.get_RowBgn();
    const int32_t grid_cols = grid.get_ColEnd() - grid.get_ColBgn();
    const int32_t land_rows = land.get_RowEnd() - land.get_RowBgn();
    const int32_t land_cols = land.get_ColEnd() - land.get_ColBgn();
    const std::wstring name(what);
    if (!GridSizeMatches(grid_rows, grid_cols,
                         grid.get_RowBgn() == land.get_RowBgn() && grid.get_ColBgn() == land.get_ColBgn(), land, what,
                         spec))
        return false;
    const ILayer_INFO<int32_t>& a = grid.get_LayerInfo();
    const ILayer_INFO<int32_t>& b = land.get_LayerInfo();
    const double cell = b.get_CellSize();
    // A format without georeference (a headerless grid) leaves the corner unset: nothing to compare there.
    const auto placed = [](const ILayer_INFO<int32_t>& r) {
        return r.get_XLL() != LAYER_INFO_UNSET_DOUBLE || r.get_YLL() != LAYER_INFO_UNSET_DOUBLE;
    };
    const bool corners = placed(a) && placed(b);
    const bool moved = corners && (!SameCoordinate(a.get_XLL(), b.get_XLL(), cell) ||
                                   !SameCoordinate(a.get_YLL(), b.get_YLL(), cell));
    if (!SameCoordinate(a.get_CellSize(), cell, cell) || moved) {
        LogAdd(lmtError,
               wfmt(L"The %s (%d rows, %d columns of %g, lower left corner %g, %g) does not lie on the landscape (%d "
                    L"rows, %d columns of %g, lower left corner %g, %g): %s",
                    name, grid_rows, grid_cols, a.get_CellSize(), a.get_XLL(), a.get_YLL(), land_rows, land_cols,
                    cell, b.get_XLL(), b.get_YLL(), spec));
        return false;
    }
    return true;
}

}  // namespace vlm
