// Fuzz target of the raw 8-, 16- and 32-bit grid readers. The first byte picks
// the driver (its value % 3) and whether a header lies beside the file (its
// value / 3 odd), the next two the row and column count (1..16); with a
// header, the next byte is the header's length and the header follows. The
// rest is the file.
#include <filesystem>
#include <memory>

#include "fuzz_support.h"
#include "raster_io/iodrv_raw.h"
#include "raster_io/raster_format.h"
#include "vlm_core/layer.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/session.h"
#include "vlm_core/textconv.h"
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
    size_t at = 3;
    if ((data[0] / 3) % 2 == 1) {
        if (size < 4 || size - 4 < data[3]) return 0;
        vlmfuzz::ScratchFile(".hdr", data + 4, data[3]);
        at = 4 + data[3];
    } else {
        std::error_code ec;
        std::filesystem::remove(vlm::ToPath(vlmfuzz::ScratchFile(".hdr", data, 0)), ec);
    }
    info->set_NameExternal(vlmfuzz::ScratchFile(".raw", data + at, size - at));
    // Through the session, as a run loads it: the file is identified among the formats GDAL knows first.
    // As the consistency check asks it before the run.
    vlm_io::ContentRefusalText(*driver, *info);
    vlm::get_Session()->get_IOServices()->LoadLayerINT32(info);
    return 0;
}
