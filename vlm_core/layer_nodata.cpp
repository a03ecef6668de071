// Asks a layer's file for its declared no-data value (see layer_nodata.h).

#include "layer_nodata.h"

#include "layer_info.h"
#include "raster_io/iodrv.h"
#include "vlm_services.h"

namespace vlm {

namespace {

// A new record for the file after the driver has read it, its no-data value
// starting from `start`: the driver writes one only where the file declares
// one, and the map's size only where it could read the file.
vlm_io::spLayerInfoINT32 ReadNewRecord(vlm_io::IIODrv& driver, const ILayer_INFO<int32_t>& record, int32_t start) {
    vlm_io::spLayerInfoINT32 probe = driver.NewLayerInfoINT32();
    if (!probe) return probe;
    probe->set_NameExternal(record.get_NameExternal());
    probe->set_FilePath(record.get_FilePath());
    probe->set_Band(record.get_Band());
    probe->set_RowCount(0);
    probe->set_CellSize(0.0);
    probe->set_NoDataValue(start);
    driver.CompleteLayerInfo(probe);
    return probe;
}

}  // namespace

FileNoData AskFileNoData(vlm_io::IIODrv& driver, const ILayer_INFO<int32_t>& record) {
    FileNoData said;
    if (!driver.FileHasNoData() || record.get_NameExternal().empty()) return said;
    LogLines unheard;
    const CLogCapture capture(unheard);
    const vlm_io::spLayerInfoINT32 from_zero = ReadNewRecord(driver, record, 0);
    if (!from_zero || from_zero->get_RowCount() <= 0) return said;
    said.read = true;
    if (from_zero->get_NoDataValue() != 0) {
        said.declared = from_zero->get_NoDataValue();
        return said;
    }
    // A file that declares the starting value itself leaves it alone as well:
    // a second start tells it from one that declares nothing.
    const vlm_io::spLayerInfoINT32 from_one = ReadNewRecord(driver, record, 1);
    if (from_one && from_one->get_NoDataValue() != 1) said.declared = from_one->get_NoDataValue();
    return said;
}

bool FileStatesNoCellSize(vlm_io::IIODrv& driver, const ILayer_INFO<int32_t>& record) {
    if (!driver.FileHasCellSize() || record.get_NameExternal().empty()) return false;
    LogLines unheard;
    const CLogCapture capture(unheard);
    const vlm_io::spLayerInfoINT32 probe = ReadNewRecord(driver, record, record.get_NoDataValue());
    return probe && probe->get_RowCount() > 0 && !(probe->get_CellSize() > 0.0);
}

}  // namespace vlm
