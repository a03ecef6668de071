// Asks a layer's file for its declared no-data value (see layer_nodata.h).

#include "layer_nodata.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "census.h"
#include "inputfile.h"
#include "layer.h"
#include "layer_info.h"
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

namespace {

// The first value from 1 up whose absolute value is no class of the
// census (nor its no-data or background value), not above |highest|; none
// when every one is taken.
std::optional<int64_t> FreePositiveValue(const ICensus& census, int64_t highest) {
    for (int64_t value = 1; value <= highest && value <= INT32_MAX; ++value)
        if (!census.has_Class(static_cast<int32_t>(value))) return value;
    return std::nullopt;
}

// The copy a GDAL type's map is given, declaring a no-data value whose
// absolute value no cell holds, in a type that holds that value: GDAL clamps
// a value its cell type cannot hold (-3 becomes 0 in a Byte band), and a
// copy declaring a class's value would take the class. The command, and
// what it does, as the advice prints them; empty when no such copy exists.
struct CopyAdvice {
    std::wstring command;  // from "gdalwarp" or "gdal_translate" on
    std::wstring does;     // what it writes, from "writes" or "declares"
    int32_t value = 0;
};

std::optional<CopyAdvice> AdviseCopy(const ICensus& census, int32_t nodata, int32_t free,
                                     const vlm_io::BandCellType& cells, const std::wstring& source,
                                     const std::wstring& target) {
    // A signed type that holds the free value: its cells of the no-data
    // value are written as it.
    if (cells.lowest < 0.0 && static_cast<double>(free) >= cells.lowest)
        return CopyAdvice{wfmt(L"gdalwarp -srcnodata %d -dstnodata %d \"%s\" \"%s\"", nodata, free, source, target),
                          wfmt(L"writes its cells of %d as %d, declares %d and changes nothing else", nodata, free, free),
                          free};
    // An unsigned type holds no negative value, so none of its cells holds
    // the no-data value: the copy declares a positive one no cell holds.
    if (cells.lowest >= 0.0) {
        if (const std::optional<int64_t> positive = FreePositiveValue(census, static_cast<int64_t>(cells.highest)))
            return CopyAdvice{wfmt(L"gdal_translate -a_nodata %d \"%s\" \"%s\"", *positive, source, target),
                              wfmt(L"declares %d and changes nothing else", *positive),
                              static_cast<int32_t>(*positive)};
    }
    // Every value the type holds is taken: a copy of a wider signed type.
    if (!cells.wider.empty() && static_cast<double>(free) >= cells.wider_lowest)
        return CopyAdvice{wfmt(L"gdal_translate -ot %s -a_nodata %d \"%s\" \"%s\"", vlm::FromUtf8(cells.wider), free,
                               source, target),
                          wfmt(L"makes a copy of %s cells, which hold every value of the map's %s cells and %d, "
                               L"declaring %d and changing nothing else",
                               vlm::FromUtf8(cells.wider), vlm::FromUtf8(cells.name), free, free),
                          free};
    return std::nullopt;
}

}  // namespace

std::wstring NoDataTakesClassRefusal(const ILayer_INT32& layer, const vlm_io::IIODrv* driver) {
    const ILayer_INFO<int32_t>& info = layer.get_LayerInfo();
    const int32_t nodata = info.get_NoDataValue();
    const NoDataCells cells = layer.get_Census()->get_NoDataCells();
    if (nodata >= 0 || nodata == INT32_MIN || cells.inside == 0) return std::wstring();
    const int32_t cls = -nodata;
    const bool library = driver && !vlm_io::GDALFormatOf(*driver).empty();
    // The cells of +N are no class where the grid's header states +N itself:
    // they are its no-data, as they are for a band that declares it.
    const std::optional<vlm_io::StatedNoData> stated =
        driver && !library ? vlm_io::HeaderNoData(*driver, info) : std::nullopt;
    if (stated && stated->value == static_cast<double>(cls)) return std::wstring();
    const int32_t free = FreeNoDataValue(*layer.get_Census());
    const std::wstring& path = info.get_NameExternal();
    const std::optional<int32_t> declared = library ? vlm_io::DeclaredNoDataValue(*driver, info) : std::nullopt;
    std::wstring text = wfmt(L"The no-data value %d of the layer %s%s is taken by its absolute value, as no-data and "
                             L"background values are: the %d cells of class %d, inside the landscape, would be read "
                             L"as no-data and the class lost. ",
                             nodata, EscapeControls(path), declared == nodata ? L", which its band declares," : L"",
                             cells.inside, cls);
    const std::wstring stem = EscapeControls(FromPath(ToPath(path).stem()));
    // A band's own value cannot be given another in the layer: the copy
    // declares one that takes nothing, its cells of the old one rewritten.
    // GDAL's tools take signed bytes by their unsigned byte: the copy is
    // told in those and keeps the band's signed bytes.
    if (library && free >= INT8_MIN && vlm_io::BandHoldsSignedBytes(*driver, info)) {
        return text + wfmt(L"Give the map a no-data value whose absolute value no cell holds, such as %d, with GDAL, "
                           L"which takes the map's signed bytes by their unsigned byte (%d as %d, %d as %d): gdalwarp "
                           L"-srcnodata %d -dstnodata %d -co PIXELTYPE=SIGNEDBYTE \"%s\" \"<folder of yours>/%s_bytes.tif\" "
                           L"writes its cells of %d as %d and changes nothing else, then gdal_translate -a_nodata %d "
                           L"\"<folder of yours>/%s_bytes.tif\" \"<folder of yours>/%s.tif\" declares %d; then read "
                           L"the copy as a GeoTIFF grid with x as its no-data value (field 7 of its batch line).",
                           free, nodata, nodata & 0xFF, free, free & 0xFF, nodata & 0xFF, free & 0xFF,
                           EscapeControls(path), stem, nodata, free, free, stem, stem, free);
    }
    if (library) {
        const std::optional<vlm_io::BandCellType> type = vlm_io::BandCellTypeOf(*driver, info);
        const std::wstring target = L"<folder of yours>/" + stem + L".tif";
        const std::optional<CopyAdvice> copy =
            type ? AdviseCopy(*layer.get_Census(), nodata, free, *type, EscapeControls(path), target)
                 : std::optional<CopyAdvice>(CopyAdvice{
                       wfmt(L"gdalwarp -srcnodata %d -dstnodata %d \"%s\" \"%s\"", nodata, free, EscapeControls(path),
                            target),
                       wfmt(L"writes its cells of %d as %d, declares %d and changes nothing else", nodata, free, free),
                       free});
        if (!copy)
            return text + wfmt(L"No value of the map's %s cells is free to be its no-data value: every one is a class "
                               L"of the map, and GDAL makes no copy of a wider signed type that holds them all.",
                               vlm::FromUtf8(type->name));
        return text + wfmt(L"Give the map a no-data value whose absolute value no cell holds, such as %d, with GDAL: "
                           L"%s %s; then read the copy as a GeoTIFF grid with x as its no-data value (field 7 of its "
                           L"batch line).",
                           copy->value, copy->command, copy->does);
    }
    text += wfmt(L"Give the layer a no-data value whose absolute value no cell holds, such as %d (field 7 of its "
                 L"batch line, or the no-data value in the layer dialog)",
                 free);
    // A header that states the value would meet the new one in field 7 with a
    // refusal of its own: its statement changes with it.
    if (stated && stated->value == static_cast<double>(nodata) && !stated->said.empty())
        text += wfmt(L", and state %d in the header in place of %s", free, stated->said);
    if (cells.outside == 0) return text + L".";
    return text + wfmt(L"; its %d cells of %d would then be cells of class %d outside the landscape, a border whose "
                       L"sides count against the class, not no-data: to keep them no-data, write %d into them as well.",
                       cells.outside, nodata, cls, free);
}

namespace {

// The formats whose writers add a no-data value of their own to a copy,
// which no cell of it holds.
const char* const kWritersAddNoData[] = {"SAGA", "PCRaster", "BT"};

bool WriterAddsNoData(const vlm_io::IIODrv& driver) {
    const std::string format = vlm_io::GDALFormatOf(driver);
    return std::any_of(std::begin(kWritersAddNoData), std::end(kWritersAddNoData),
                       [&format](const char* name) { return format == name; });
}

}  // namespace

std::wstring DeclaredNoDataAdvice(const ILayer_INFO<int32_t>& record, const std::wstring& given, int32_t given_value,
                                  const std::wstring& otherwise) {
    const vlm_io::spIODrv driver = DriverOfLayerType(record.get_DriverID());
    if (!driver || vlm_io::BandHoldsItsNoData(*driver, record) != false) return otherwise;
    if (vlm_io::BandHoldsValue(*driver, record, given_value) == false)
        return L"; no cell holds either value, so either reads no cell as no-data" + otherwise;
    // Only these formats' writers add a value of their own; another format's
    // band declares the value it was given.
    const std::wstring whose =
        WriterAddsNoData(*driver) ? L", which the writer of a PCRaster, SAGA or BT copy adds of its own" : L"";
    // The background value cannot be the no-data value too, whichever declares
    // it; the band's own, held by no cell, leaves its cells the background.
    if (CensusAbs(given_value) == CensusAbs(record.get_BackgroundValue()))
        return wfmt(L"; no cell holds the band's value%s, and %s is the background value of field 3, which the "
                    L"no-data value cannot share: write x there to have the cells of %s read as background",
                    whose, given, given);
    // A negative value held by no cell would still take its positive twin,
    // a class: the band's own value, held by no cell, keeps every class.
    if (given_value < 0 && given_value != INT32_MIN &&
        vlm_io::BandHoldsValue(*driver, record, given_value, true) == false)
        return wfmt(L"; no cell holds the band's value%s, nor %s, and %s, taken by its absolute value, would read the "
                    L"cells of class %d as no-data: write x there to read every cell as a class, as GDAL reads the map",
                    whose, given, given, -given_value);
    const std::wstring& path = record.get_NameExternal();
    return wfmt(L"; no cell holds the band's value%s, so x would read the cells of %s, the map's outside, as a class: "
                L"to have them read as no-data, make %s the band's no-data value with GDAL (gdal_translate -a_nodata "
                L"%s \"%s\" \"<folder of yours>/%s.tif\") and read the copy as a GeoTIFF grid with x as its no-data "
                L"value",
                whose, given, given, given, EscapeControls(path), EscapeControls(FromPath(ToPath(path).stem())));
}

bool NothingIsNoDataEitherWay(const ILayer_INFO<int32_t>& record, int32_t given) {
    const vlm_io::spIODrv driver = DriverOfLayerType(record.get_DriverID());
    return driver && WriterAddsNoData(*driver) && vlm_io::BandHoldsItsNoData(*driver, record) == false &&
           vlm_io::BandHoldsValue(*driver, record, given) == false;
}

}  // namespace vlm
