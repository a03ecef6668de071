// Which raster format a file is in, as the registered GDAL format drivers
// recognise it from its first bytes, and why a data type cannot read a file:
// the layer dialog refuses such a file where it is chosen, not in the run.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "iodrv.h"

namespace vlm_io {

struct RasterFormat {
    std::string short_name;  // GDAL's name ("GTiff")
    std::wstring long_name;  // the name a user knows ("GeoTIFF")
};

// A format as a sentence names it: "the GeoTIFF format (GTiff)", and "the
// Network Common Data Format (netCDF)" for a name that says "format" itself.
std::wstring FormatPhrase(const std::wstring& long_name, const std::string& short_name);

// Makes every format GDAL knows available to IdentifyRasterFormat, in GDAL's
// own order, so that a file is named as GDAL's own open (gdalinfo) names it:
// a PCRaster map with a header beside it is a PCRaster map. Opening still
// names the one format wanted.
void RegisterFormatsToIdentify();

// The format of the file; none when the path is not a plain regular file on
// disk (nothing else reaches GDAL) or no registered format driver knows it.
std::optional<RasterFormat> IdentifyRasterFormat(const std::wstring& path);

// The GDAL format a driver reads ("GTiff"); empty for the built-in drivers.
std::string GDALFormatOf(const IIODrv& driver);

// Why the chosen driver cannot read the file: the format the file is in and,
// when one of the candidates reads that format, the data type to choose,
// otherwise how to convert it to GeoTIFF. Empty when the file is in no other
// known format, or in one that is the chosen type's own (a headerless grid
// beside a header of its own under a raw type, a text of integers under the
// ASCII type).
std::wstring FormatRefusalText(const IIODrv& chosen, const std::wstring& path,
                               const std::vector<spIODrv>& candidates);

// Why the run's load would refuse the file of a built-in type's record for
// its content (fewer cells than its rows and columns state, a text that is no
// value), in the load's words, naming the file. Empty when the load would read
// it, and for the GDAL types, whose files state their own size.
std::wstring ContentRefusalText(const IIODrv& chosen, const LayerInfoINT32& record);

// Why a raw type's record does not read its grid as the header beside it
// (ENVI, EHdr) states: another cell type or layout, another shape than the
// record's rows and columns, a file larger than the header places, or
// unsigned cells that the raw type reads as negative numbers; naming the
// header's statement as it stands. |cells|, when given, are the record's
// cells as the raw type read them; otherwise they are read from the file.
// Empty when there is no such header or the record reads it as it states.
std::wstring RawHeaderRefusal(const IIODrv& chosen, const LayerInfoINT32& record, const char* cells = nullptr);

// The advice for a file in a format no data type reads: the GDAL command that
// converts it to a GeoTIFF beside it.
std::wstring ConvertAdvice(const std::wstring& path);

// Why the map's cells cannot be analysed where the chosen driver reads them:
// they are turned (a geotransform with rotation terms), of no size, or not
// square; the text names the file, as the run's refusal does. Empty when the
// cells are square and north-up, when the file states no geotransform (its
// cell size is the layer's), or the driver reads no geotransform at all.
std::wstring GeometryRefusalText(const IIODrv& chosen, const std::wstring& path);

// Why the record of a GDAL type's layer gives no cell size a run can use
// (the map has no geotransform and none was given, or it is too small), in
// the layer dialog's words and saying where to give one, naming the file.
// Empty when the record describes a grid, and for the built-in types.
std::wstring CellSizeRefusalText(const IIODrv& chosen, const LayerInfoINT32& record);

// Why the map cannot be analysed where the chosen driver reads it: its
// coordinate system is not in metres (a geographic map, or one projected in
// another unit). Empty when it is in metres, declares no coordinate system,
// or the driver reads no coordinate system at all. The no-data value its
// advice proposes is not the layer's |background| where that is given, and
// keeps the cells the layer reads as no-data (its |nodata|, where given;
// else what "x" gives) outside the landscape.
std::wstring UnitsRefusalText(const IIODrv& chosen, const std::wstring& path,
                              std::optional<int32_t> background = std::nullopt,
                              std::optional<int32_t> nodata = std::nullopt);

// Whether the chosen driver reads the map as not in metres (the maps
// UnitsRefusalText refuses), asked without reading a cell; false when the
// file cannot be opened (its refusal is said by the other questions).
bool MapNotInMetres(const IIODrv& chosen, const std::wstring& path);

// A band's no-data value as a layer takes it: itself, and -2147483648 for
// one that is no 32-bit integer (beyond the range, or with a fraction).
int32_t LayerNoData(double nodata);

// The no-data value the header beside a raw type's grid states (ENVI's
// "data ignore value", EHdr's NODATA, or the metadata file GDAL reads beside
// it), with the header's words for it ("data ignore value = -1"; empty where
// the metadata file states it). None when nothing states one, or the type
// reads no header.
struct StatedNoData {
    double value = 0.0;
    std::wstring said;
    std::wstring metadata_file;  // where the metadata file beside it states it, that file, as a message names it
};
std::optional<StatedNoData> HeaderNoData(const IIODrv& chosen, const LayerInfoINT32& record);

// The no-data value the record's band declares, as a layer takes it
// (-2147483648 for one that is no 32-bit integer); none when it declares none,
// the file does not open, or the driver is a built-in type.
std::optional<int32_t> DeclaredNoDataValue(const IIODrv& chosen, const LayerInfoINT32& record);

}  // namespace vlm_io
