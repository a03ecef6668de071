// Loading the grids a run reads (its layers, a tile or point grid) so that a
// grid that cannot be loaded is said once, naming its file, and a grid that
// marks the cells of a landscape lies on that landscape's very grid.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "layer_info.h"
#include "vlm_services.h"

namespace vlm {

class ILayer_INT32;

// Whether one of the lines names the file (as given or as the log shows it).
bool LinesNameFile(const LogLines& lines, const std::wstring& path);

// The layer loaded through the session's drivers. When it cannot be loaded,
// the driver's lines are said and |failed| too, unless they already name the
// file: one failure, one line naming it.
std::shared_ptr<ILayer_INT32> LoadLayerNamed(const std::shared_ptr<ILayer_INFO<int32_t>>& record,
                                             const std::wstring& failed);

// The record a tile or point grid's batch line describes, read as the run
// reads every batch line; null when the line describes none.
std::shared_ptr<ILayer_INFO<int32_t>> GridRecordFromLine(const std::wstring& spec);

// The tile or point grid of its batch line |spec|, loaded as a layer is;
// null after one error line: |invalid| when the line describes no grid,
// |failed| (or the driver's lines naming the file) when it cannot be loaded.
std::shared_ptr<ILayer_INT32> LoadGridFromLine(const std::wstring& spec, const std::wstring& invalid,
                                               const std::wstring& failed);

// True when a grid of |grid_rows| by |grid_cols| cells (in the landscape's
// frame when |same_frame|) has the landscape's rows and columns; otherwise
// false, with GridLiesOnLandscape's line. Asked of a grid's record before it
// is loaded, a grid far larger than the map asks no memory.
bool GridSizeMatches(int32_t grid_rows, int32_t grid_cols, bool same_frame, const ILayer_INT32& land,
                     const wchar_t* what, const std::wstring& spec);

// True when |grid| has the landscape's rows, columns, cell size and corner;
// otherwise false, with one error line naming both sizes, what the grid is
// ("user tile layer", "point grid") and |spec|, the grid's batch line.
bool GridLiesOnLandscape(const ILayer_INT32& grid, const ILayer_INT32& land, const wchar_t* what,
                         const std::wstring& spec);

}  // namespace vlm
