// Fuzz target of the GeoTIFF reader (the format the layer dialog identifies,
// the record completed from the file, the check's questions of its cells and
// units, then the load). The first byte picks the thread count (1..8): a raster of enough
// cells is read in row bands on several threads. The rest is the file.
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "raster_io/iodrv_gdal.h"
#include "raster_io/raster_format.h"
#include "vlm_core/layer.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/session.h"
#include "vlm_core/vlm_exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vlmfuzz::Prepare();
    if (size < 1) return 0;
    setenv("VLM_THREADS", std::to_string(1 + data[0] % 8).c_str(), 1);
    static vlm_io::CIODrv_GDAL_GeoTIFF driver;
    auto info = driver.NewLayerInfoINT32();
    const std::wstring path = vlmfuzz::ScratchFile(".tif", data + 1, size - 1);
    info->set_NameExternal(path);
    info->set_FilePath(path);
    vlm_io::IdentifyRasterFormat(path);
    driver.CompleteLayerInfo(info);
    // A header may declare any size, and blocks of thousands of interleaved
    // bands, which the library caches whole: the load stays within the fuzzer's memory.
    if (static_cast<int64_t>(info->get_RowCount()) * info->get_ColCount() > (int64_t{1} << 22)) return 0;
    if (info->get_BandCount() > 16) return 0;
    // The check's questions of a map not in metres read its cells too, in
    // one pass: the count of a class's cells (a layer given -1), whether a
    // cell is left inside the landscape, the advice's value for the copy,
    // and those of a given no-data value.
    if (vlm_io::MapNotInMetres(driver, path)) {
        const int32_t own = info->get_NoDataValue();
        info->set_NoDataValue(-1);
        vlm_io::UnitsRefusalOfLayer(driver, *info, info->get_NoDataValue(), true, [](const vlm_io::LayerCells& cells) {
            return cells.twin > 0 || !cells.inside ? std::wstring(L"refused") : std::wstring();
        });
        info->set_NoDataValue(own);
        vlm_io::UnitsRefusalText(driver, path, info->get_BackgroundValue(), -1);
        vlm_io::BandFind(driver, *info, {1.0, -1.0}, true);
    }
    vlm_io::CellSizeRefusalText(driver, *info);
    try {
        driver.LoadLayerINT32(info, vlm::get_Session());
    } catch (const vlm_exception&) {
        // A file whose no-data value is the background's: the layer's census
        // refuses it with its message, and the run that loads it halts cleanly.
    }
    return 0;
}
