// Rasters a run writes beside its inputs (patch, tile and sample ids): the
// driver writes them under a hidden temporary name, and they take their real
// name only when whole, so a failed or killed write never leaves a cut raster
// under a real name nor takes an earlier one away.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vlm {

struct RasterSaveResult {
    bool saved = false;
    std::wstring written;              // the raster as it stands on disk, with the extension the driver added
    std::wstring backup;               // where the earlier raster under that name is kept; empty when none
    std::vector<std::wstring> errors;  // ready-made log messages of a failure
};

// Lets |write| write the raster to a hidden name in the folder of |path|
// (the name ends as |path| ends, so a driver adds the same extension, and its
// side files bear the same hidden stem), then gives every file written its
// real name, the raster itself last. With |keepEarlier| a file already under
// a real name stays there until the new one replaces it in one step, and is
// kept under its first free "<name>_bk<n>"; otherwise a name somebody took
// meanwhile is never replaced. On failure the hidden files go and every real
// name holds what it held.
RasterSaveResult SaveRasterWhole(const std::wstring& path, bool keepEarlier,
                                 const std::function<bool(const std::wstring&)>& write);

}  // namespace vlm
