// Fuzz target of the ASCII grid reader, as a run reaches it. The first two bytes give the row and
// column count (1..16) of the record; the rest is the file.
#include "fuzz_support.h"
#include "raster_io/iodrv_ascii.h"
#include "raster_io/raster_format.h"
#include "vlm_core/layer.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/session.h"
#include "vlm_core/vlm_services.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vlmfuzz::Prepare();
    if (size < 2) return 0;
    vlm_io::CIODrv_ASCII driver;
    auto info = driver.NewLayerInfoINT32();
    info->set_RowCount(1 + data[0] % 16);
    info->set_ColCount(1 + data[1] % 16);
    info->set_CellSize(30.0);
    info->set_NameExternal(vlmfuzz::ScratchFile(".asc", data + 2, size - 2));
    // Through the session, as a run loads it: the file is identified among the formats GDAL knows first.
    // As the consistency check asks it before the run.
    vlm_io::ContentRefusalText(driver, *info);
    vlm::get_Session()->get_IOServices()->LoadLayerINT32(info);
    return 0;
}
