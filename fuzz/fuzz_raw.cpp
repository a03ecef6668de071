// Fuzz target of the raw 8-, 16- and 32-bit grid readers. The first byte picks
// the driver, the next two the row and column count (1..16); the rest is the file.
#include <memory>

#include "fuzz_support.h"
#include "raster_io/iodrv_raw.h"
#include "raster_io/raster_format.h"
#include "vlm_core/layer.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/session.h"
#include "vlm_core/vlm_services.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vlmfuzz::Prepare();
    if (size < 3) return 0;
    std::unique_ptr<vlm_io::CIODrv_Raw> driver;
    switch (data[0] % 3) {
        case 0: driver = std::make_unique<vlm_io::CIODrv_Raw08BIT>(); break;
        case 1: driver = std::make_unique<vlm_io::CIODrv_Raw16BIT>(); break;
        default: driver = std::make_unique<vlm_io::CIODrv_Raw32BIT>(); break;
    }
    auto info = driver->NewLayerInfoINT32();
    info->set_RowCount(1 + data[1] % 16);
    info->set_ColCount(1 + data[2] % 16);
    info->set_CellSize(30.0);
    info->set_NameExternal(vlmfuzz::ScratchFile(".raw", data + 3, size - 3));
    // Through the session, as a run loads it: the file is identified among the formats GDAL knows first.
    // As the consistency check asks it before the run.
    vlm_io::ContentRefusalText(*driver, *info);
    vlm::get_Session()->get_IOServices()->LoadLayerINT32(info);
    return 0;
}
