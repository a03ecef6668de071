// Asks a layer's file for its declared no-data value (see layer_nodata.h).

#include "layer_nodata.h"

#include <cstdint>

#include "census.h"
#include "inputfile.h"
#include "layer.h"
#include "layer_info.h"
#include "raster_io/input_palette.h"
#include "raster_io/iodrv.h"
#include "raster_io/iodrv_gdal.h"
#include "raster_io/raster_format.h"
#include "session.h"
#include "textconv.h"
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

int32_t FreeNoDataValue(const ICensus& census) {
    int32_t value = 1;
    while (value < INT32_MAX && census.has_Class(value)) ++value;
    return -value;
}

std::wstring NoDataTakesClassRefusal(const ILayer_INT32& layer, const vlm_io::IIODrv* driver) {
    const ILayer_INFO<int32_t>& info = layer.get_LayerInfo();
    const int32_t nodata = info.get_NoDataValue();
    const NoDataCells cells = layer.get_Census()->get_NoDataCells();
    if (nodata >= 0 || nodata == INT32_MIN || cells.inside == 0) return std::wstring();
    const int32_t cls = -nodata;
    const int32_t free = FreeNoDataValue(*layer.get_Census());
    const std::wstring& path = info.get_NameExternal();
    const bool library = driver && !vlm_io::GDALFormatOf(*driver).empty();
    const std::optional<int32_t> declared = library ? vlm_io::DeclaredNoDataValue(*driver, info) : std::nullopt;
    std::wstring text = wfmt(L"The no-data value %d of the layer %s%s is taken by its absolute value, as no-data and "
                             L"background values are: the %d cells of class %d, inside the landscape, would be read "
                             L"as no-data and the class lost. ",
                             nodata, EscapeControls(path), declared == nodata ? L", which its band declares," : L"",
                             cells.inside, cls);
    // A band's own value cannot be given another in the layer: the copy
    // declares one that takes nothing, its cells of the old one rewritten.
    // GDAL's tools take signed bytes by their unsigned byte: the copy is
    // told in those and keeps the band's signed bytes.
    if (library && free >= INT8_MIN && vlm_io::BandHoldsSignedBytes(*driver, info)) {
        const std::wstring stem = EscapeControls(FromPath(ToPath(path).stem()));
        return text + wfmt(L"Give the map a no-data value whose absolute value no cell holds, such as %d, with GDAL, "
                           L"which takes the map's signed bytes by their unsigned byte (%d as %d, %d as %d): gdalwarp "
                           L"-srcnodata %d -dstnodata %d -co PIXELTYPE=SIGNEDBYTE \"%s\" \"<folder of yours>/%s_bytes.tif\" "
                           L"writes its cells of %d as %d and changes nothing else, then gdal_translate -a_nodata %d "
                           L"\"<folder of yours>/%s_bytes.tif\" \"<folder of yours>/%s.tif\" declares %d; then read "
                           L"the copy as a GeoTIFF grid with x as its no-data value (field 7 of its batch line).",
                           free, nodata, nodata & 0xFF, free, free & 0xFF, nodata & 0xFF, free & 0xFF,
                           EscapeControls(path), stem, nodata, free, free, stem, stem, free);
    }
    if (library)
        return text + wfmt(L"Give the map a no-data value whose absolute value no cell holds, such as %d, with GDAL: "
                           L"gdalwarp -srcnodata %d -dstnodata %d \"%s\" \"<folder of yours>/%s.tif\" writes its "
                           L"cells of %d as %d, declares %d and changes nothing else; then read the copy as a GeoTIFF "
                           L"grid with x as its no-data value (field 7 of its batch line).",
                           free, nodata, free, EscapeControls(path),
                           EscapeControls(FromPath(ToPath(path).stem())), nodata, free, free);
    text += wfmt(L"Give the layer a no-data value whose absolute value no cell holds, such as %d (field 7 of its "
                 L"batch line, or the no-data value in the layer dialog)",
                 free);
    if (cells.outside == 0) return text + L".";
    return text + wfmt(L"; its %d cells of %d would then be cells of class %d outside the landscape, a border whose "
                       L"sides count against the class, not no-data: to keep them no-data, write %d into them as well.",
                       cells.outside, nodata, cls, free);
}

std::wstring DeclaredNoDataAdvice(const ILayer_INFO<int32_t>& record, const std::wstring& given,
                                  const std::wstring& otherwise) {
    std::shared_ptr<ISession> session = get_Session();
    auto palette = session ? session->get_IOServices()->get_InputPaletteINT32() : nullptr;
    vlm_io::spIODrv driver;
    for (int32_t i = palette ? palette->get_IdxBegin() : 0; palette && !driver && i < palette->get_Count(); ++i) {
        auto entry = palette->get_Item(i);
        if (entry && entry->m_Driver && entry->m_Driver->get_ID() == record.get_DriverID()) driver = entry->m_Driver;
    }
    if (!driver || vlm_io::BandHoldsItsNoData(*driver, record) != false) return otherwise;
    const std::wstring& path = record.get_NameExternal();
    return wfmt(L"; no cell holds the band's value, which the writer of a PCRaster, SAGA or BT copy adds of its own, "
                L"so x would read the cells of %s, the map's outside, as a class: to have them read as no-data, make "
                L"%s the band's no-data value with GDAL (gdal_translate -a_nodata %s <file> \"<folder of "
                L"yours>/%s.tif\") and read the copy as a GeoTIFF grid with x as its no-data value",
                given, given, given, EscapeControls(FromPath(ToPath(path).stem())));
}

}  // namespace vlm
