// Asks a layer's file for its declared no-data value (see layer_nodata.h).

#include "layer_nodata.h"

#include "layer_info.h"
#include "raster_io/iodrv.h"
#include "vlm_services.h"

namespace vlm {

namespace {

// The no-data value a new record for the file holds after the driver has
// read it, starting from `start`: the driver writes it only where the file
// declares one.
int32_t NoDataAfterReading(vlm_io::IIODrv& driver, const ILayer_INFO<int32_t>& record, int32_t start) {
    vlm_io::spLayerInfoINT32 probe = driver.NewLayerInfoINT32();
    if (!probe) return start;
    probe->set_NameExternal(record.get_NameExternal());
    probe->set_FilePath(record.get_FilePath());
    probe->set_Band(record.get_Band());
    probe->set_NoDataValue(start);
    driver.CompleteLayerInfo(probe);
    return probe->get_NoDataValue();
}

}  // namespace

std::optional<int32_t> DeclaredNoData(vlm_io::IIODrv& driver, const ILayer_INFO<int32_t>& record) {
    if (!driver.FileHasNoData() || record.get_NameExternal().empty()) return std::nullopt;
    LogLines unheard;
    const CLogCapture capture(unheard);
    // A file that declares the starting value itself leaves it alone as well:
    // a second start tells it from one that declares nothing.
    const int32_t from_zero = NoDataAfterReading(driver, record, 0);
    if (from_zero != 0) return from_zero;
    if (NoDataAfterReading(driver, record, 1) != 1) return 0;
    return std::nullopt;
}

}  // namespace vlm
