// Raster drivers that read and write their formats through GDAL.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <cpl_error.h>

#include "iodrv.h"
#include "library_name.h"
#include "vlm_core/messagelist.h"

class GDALDataset;

namespace vlm_io {

// Closes a dataset on every path.
struct DatasetCloser {
    void operator()(void* handle) const;
};
using DatasetHandle = std::unique_ptr<void, DatasetCloser>;

// GDAL's own reports are not printed while one lives; the caller logs what matters itself.
class QuietGDALErrors {
public:
    QuietGDALErrors() { CPLPushErrorHandler(CPLQuietErrorHandler); }
    ~QuietGDALErrors() { CPLPopErrorHandler(); }
    QuietGDALErrors(const QuietGDALErrors&) = delete;
    QuietGDALErrors& operator=(const QuietGDALErrors&) = delete;
};

// A dataset opened by the input road, with the folder it came from held for
// as long as it is open (GDAL may read side files later); |refusal| says why
// the file was refused before or after GDAL opened it.
struct OpenDataset {
    std::unique_ptr<CLibraryFile> file = std::make_unique<CLibraryFile>();
    DatasetHandle handle;
    std::wstring refusal;
    LibraryNameKind kind = LibraryNameKind::kMissing;  // how the name stood when it was opened
    void* get() const { return handle.get(); }
    explicit operator bool() const { return handle != nullptr; }
};

// The file opened read-only with the one GDAL format named, through the
// input road; empty when it is no plain file or that format does not take it.
OpenDataset OpenReadOnly(const std::wstring& path, const std::string& format);

// Whether the record's band holds signed bytes that GDAL hands out as bytes
// (EHdr's "PIXELTYPE SIGNEDINT" of 8 bits, a GeoTIFF's SIGNEDBYTE): GDAL's
// tools compare and write their cells by the unsigned byte, -2 being 254.
bool BandHoldsSignedBytes(const IIODrv& chosen, const LayerInfoINT32& record);

// The whole values a band's cells hold, by its cell type: what a copy keeps
// of the type takes only values in [lowest, highest] (GDAL clamps others).
struct BandCellType {
    std::string name;  // GDAL's name ("Byte", "UInt16")
    double lowest = 0.0;
    double highest = 0.0;
    // The next wider type a copy can be made of (-ot) that holds every value
    // of these and negative ones, with its lowest value; empty where none.
    std::string wider;
    double wider_lowest = 0.0;
};

// The cell type of the record's band, the file read by the format of the
// record's type; empty when the file cannot be read that way.
std::optional<BandCellType> BandCellTypeOf(const IIODrv& chosen, const LayerInfoINT32& record);

// A no-data value a copy of a map can declare that takes no cell of it: one
// the copy's cell type holds (GDAL clamps any other into the type, 9999 to
// 255 and -3 to 0 in a Byte band, and the copy's no-data would then be a
// class's value), whose absolute value no cell holds (no-data values are
// taken by it). A signed type is given such a value, negated (the smallest
// one, unless the cells hold every value from 1 to 2^20: then one above them
// all); an unsigned type the positive one; a type that holds neither, the
// negated one in a copy of the next wider signed type (-ot |wider|).
struct CopyNoData {
    int32_t value = 0;
    std::string wider;          // empty: the copy keeps the map's cell type
    bool signed_bytes = false;  // the map's cells are signed bytes, which GDAL's tools take by their unsigned byte
};

// The value for cells of |cells|' type, |held(a)| telling whether a cell
// (or a value to be kept apart, such as the background) has the absolute
// value a (a >= 1); none when no type holds one.
std::optional<CopyNoData> ChooseCopyNoData(const BandCellType& cells, const std::function<bool(int64_t)>& held);

// A file named in a command an advice prints: single-quoted (a quote in it
// written '\''), so that pasted into a POSIX shell it is one word whatever it
// holds and expands nothing ($, `, \ and blanks stay as they are), its
// control characters escaped as every message shows them.
std::wstring QuotedFile(const std::wstring& path);

// A copy of the map |path| in a folder of the user's, named by its stem and
// |suffix|, quoted likewise ("'<folder of yours>/map_metres.tif'"): other
// than the map's own folder, which others may share, and never the map
// itself (a GDAL tool writes into a file that stands under its target's name).
std::wstring CopyOf(const std::wstring& path, const std::wstring& suffix);

// The value for a copy of the record's band, worked out from its cells, the
// file read by the format of the record's type; none when it cannot be read.
std::optional<CopyNoData> BandCopyNoData(const IIODrv& chosen, const LayerInfoINT32& record);

// Whether a cell of the record's band holds each of |values| (as GDAL gives
// the cells as reals; a NaN finds NaN) and the value the band declares, and
// where |copy|, the value for a copy of the band (BandCopyNoData's), from
// one reading of its cells; empty when the file cannot be read that way.
// A writer that adds a no-data value of its own leaves one no cell holds.
struct BandFinds {
    std::vector<bool> held;       // by |values|
    std::optional<bool> declared;  // none where the band declares none
    std::optional<CopyNoData> copy;
};
std::optional<BandFinds> BandFind(const IIODrv& chosen, const LayerInfoINT32& record,
                                  const std::vector<double>& values, bool copy = false);

// What the one reading of a layer's cells told the refusal of its map not
// in metres: the cells are read only where an answer needs them.
struct LayerCells {
    bool read = false;
    // The cells of the positive twin of the layer's negative no-data value,
    // as a layer reads them (signed bytes by their sign, a real by the whole
    // number GDAL rounds it to, a wide band's cells the loader reads as
    // no-data left out): a class the layer would lose. And the value for a
    // copy, whose absolute value no cell holds, nor the background, nor
    // the layer's no-data value.
    uint64_t twin = 0;
    std::optional<CopyNoData> twin_copy;
    bool inside = true;  // a cell is left inside the landscape
};

// The refusal of the map of the record, which is not in metres (see
// UnitsRefusalText), from one opening of the file and at most one reading of
// its cells: a block that cannot be read is refused in the run's own words
// ("Cannot read row ..."); else |first|, given what the reading found, is
// asked first, and its answer, where not empty, is the refusal; else the
// units advice, built on the same reading. A |landscape| layer's twin is
// counted. |nodata| is the layer's no-data value as it reads the map (the
// record's, but the band's +N where the record holds -N beside it).
std::wstring UnitsRefusalOfLayer(const IIODrv& chosen, const LayerInfoINT32& record, int32_t nodata, bool landscape,
                                 const std::function<std::wstring(const LayerCells&)>& first);

// The base of the GDAL-backed drivers; never registered on its own.
class CIODrv_GDAL : public IIODrv {
public:
    CIODrv_GDAL();
    std::wstring get_ID() const override { return L"63B45E15-C8E5-44f6-A9AB-60E1852CDB5D"; }
    std::wstring get_Caption() const override { return L"GeoTIFF grid"; }
    std::wstring get_Extension() const override { return L".tif"; }
    std::wstring get_IDF() const override { return L"IDF_GDAL"; }
    std::wstring get_Description() const override { return L"Loads and saves datasets as GeoTIFF files (text)"; }
    bool FileHasColumnCount() const override { return true; }
    bool FileHasRowCount() const override { return true; }
    bool FileHasBackground() const override { return false; }
    bool FileHasNoData() const override { return true; }
    bool FileHasCellSize() const override { return true; }
    bool HasBandSelection() const override { return true; }
    bool IsDataTypeValid(int32_t data_type) const override;
    bool CanLoadDataType(int32_t data_type) const override;
    bool CanSaveDataType(int32_t data_type) const override;
    spLayerInfoINT32 PickInputFile(std::shared_ptr<vlm::IUI> ui, spLayerInfoINT32 info) override;
    std::wstring PickOutputFile(std::shared_ptr<vlm::IUI> ui) override;
    spLayerInfoINT32 CompleteLayerInfo(spLayerInfoINT32 info) override;
    // The name with the format's extension added where it does not end with it.
    std::wstring WrittenName(const std::wstring& name) const override;
    bool SaveLayerINT32ToInfoPath(spLayerINT32 layer, int32_t data_type) override;
    bool SaveLayerFLT32ToInfoPath(spLayerFLT32 layer, int32_t data_type) override;
    bool SaveLayerINT32(spLayerINT32 layer, const std::wstring& path, int32_t data_type) override;
    bool SaveLayerFLT32(spLayerFLT32 layer, const std::wstring& path, int32_t data_type) override;
    bool SaveLayerINT32DeclaringNoData(spLayerINT32 layer, const std::wstring& path, double nodata) override;
    bool SaveLayerFLT32DeclaringNoData(spLayerFLT32 layer, const std::wstring& path, double nodata) override;
    spLayerINT32 LoadLayerINT32(spLayerInfoINT32 info, std::shared_ptr<vlm::ISession> session) override;
    spLayerInfoINT32 NewLayerInfoINT32() override;
    spLayerInfoFLT32 MakeLayerInfoFLT32From(const LayerInfoINT32& info) override;
    spLayerInfoFLT32 MakeLayerInfoFLT32FromShared(spLayerInfoINT32 info) override;
    spLayerInfoFLT32 NewLayerInfoFLT32() override;

    // One message "File does not exist: %s" when the source file is missing.
    static vlm::MessageList ValidateLayerInfo(const spLayerInfoINT32& info);
    // |(|width| - |height|)| < |width / divisor|.
    static bool IsSquareCell(double width, double height, double divisor);
    // Copies projection, geotransform, interleave and RPC/geolocation metadata.
    static void CopyDatasetInfo(GDALDataset* vrt, GDALDataset* source);
    // Pixel sources of the virtual dataset of a save (callback data: the layer).
    static CPLErr PixelSourceINT32(void* layer, int x_off, int y_off, int x_size, int y_size, void* dest);
    static CPLErr PixelSourceFLT32(void* layer, int x_off, int y_off, int x_size, int y_size, void* dest);

    // Why the file's cells cannot be analysed (rotated, of no size, or not
    // square); empty when they can, or the file cannot be opened.
    std::wstring GeometryRefusal(const std::wstring& path) const;

    // Why the file's coordinate units rule it out (see UnitsProblem); empty
    // when they are metres, undeclared, or the file cannot be opened. The
    // advice's no-data value is not the layer's |background| where given, and
    // keeps the cells the layer reads as no-data (of its |nodata| where
    // given, else of what "x" gives) outside the landscape.
    std::wstring UnitsRefusal(const std::wstring& path, std::optional<int32_t> background = std::nullopt,
                              std::optional<int32_t> nodata = std::nullopt) const;
    // Whether UnitsRefusal refuses the file, its cells unread.
    bool NotInMetres(const std::wstring& path) const;
    // Why the record gives the map no cell size a run can use, in the layer
    // dialog's words and saying where to give one, naming the file; empty
    // when its rows, columns and cell size describe a grid.
    std::wstring CellSizeRefusal(const LayerInfoINT32& record) const;

    const std::string& get_GDALDriverName() const { return m_GDALDriverName; }

protected:
    // Dialog texts of PickOutputFile.
    virtual std::wstring get_DialogTitle() const { return L"Pick a GeoTIFF file"; }
    virtual std::wstring get_DialogFilter() const { return L"GeoTIFF files (*.tif)|*.tif|All files (*.*)|*.*"; }
    virtual std::wstring get_DialogCancelText() const { return L"GeoTIFF file selection cancelled."; }

    std::string m_GDALDriverName;

private:
    template <typename LayerPtr>
    bool SaveLayer(const LayerPtr& layer, const std::wstring& path, bool is_float,
                   std::optional<double> nodata = std::nullopt);
};

class CIODrv_GDAL_GeoTIFF : public CIODrv_GDAL {
public:
    CIODrv_GDAL_GeoTIFF();
    std::wstring get_ID() const override { return L"63B45E15-C8E5-44f6-A9AB-60E1852CDB5D"; }
    std::wstring get_Caption() const override { return L"GeoTIFF grid (.tif)"; }
    std::wstring get_Extension() const override { return L".tif"; }
    std::wstring get_IDF() const override { return L"IDF_GeoTIFF"; }
    std::wstring get_Description() const override { return L"Loads and saves datasets as GeoTIFF files"; }
};

class CIODrv_GDAL_BT : public CIODrv_GDAL {
public:
    CIODrv_GDAL_BT();
    std::wstring get_ID() const override { return L"2214AF15-F60D-4170-A311-D1C1F35170D7"; }
    std::wstring get_Caption() const override { return L"VTP binary terrain format grid (.bt)"; }
    std::wstring get_Extension() const override { return L".bt"; }
    std::wstring get_IDF() const override { return L"IDF_BT"; }
    std::wstring get_Description() const override { return L"Loads and saves datasets as BT files"; }

protected:
    std::wstring get_DialogTitle() const override { return L"Pick a VTP binary terrain format grid"; }
    std::wstring get_DialogFilter() const override {
        return L"VTP binary terrain format grids (*.bt)|*.bt|All files (*.*)|*.*";
    }
    std::wstring get_DialogCancelText() const override { return L"VTP binary terrain format grid selection cancelled."; }
};

class CIODrv_GDAL_EHDR : public CIODrv_GDAL {
public:
    CIODrv_GDAL_EHDR();
    std::wstring get_ID() const override { return L"E3C172E2-A738-439e-9878-4D377F7DB0DE"; }
    std::wstring get_Caption() const override { return L"ESRI header labelled grid (.bil)"; }
    std::wstring get_Extension() const override { return L".bil"; }
    std::wstring get_IDF() const override { return L"IDF_EHDR"; }
    std::wstring get_Description() const override { return L"Loads and saves datasets as ESRI header labelled grids"; }

protected:
    std::wstring get_DialogTitle() const override { return L"Pick an ESRI .bil file"; }
    std::wstring get_DialogFilter() const override { return L"ESRI .bil files (*.bil)|*.bil|All files (*.*)|*.*"; }
    std::wstring get_DialogCancelText() const override { return L"ESRI .bil file selection cancelled."; }
};

class CIODrv_GDAL_EIMG : public CIODrv_GDAL {
public:
    CIODrv_GDAL_EIMG();
    std::wstring get_ID() const override { return L"C9A6B42C-54C2-4685-A72C-7CEE9846FA7C"; }
    std::wstring get_Caption() const override { return L"ERDAS Imagine grid (.img)"; }
    std::wstring get_Extension() const override { return L".img"; }
    std::wstring get_IDF() const override { return L"IDF_EIMG"; }
    std::wstring get_Description() const override { return L"Loads and saves datasets as ERDAS Imagine grid files"; }

protected:
    std::wstring get_DialogTitle() const override { return L"Pick an ERDAS Imagine file"; }
    std::wstring get_DialogFilter() const override {
        return L"ERDAS Imagine .img files (*.img)|*.img|All files (*.*)|*.*";
    }
    std::wstring get_DialogCancelText() const override { return L"ERDAS Imagine .img file selection cancelled."; }
};

class CIODrv_GDAL_PCRaster : public CIODrv_GDAL {
public:
    CIODrv_GDAL_PCRaster();
    std::wstring get_ID() const override { return L"AA451857-AC48-4537-A49E-A93975C78B9E"; }
    std::wstring get_Caption() const override { return L"PCRaster grid (.map)"; }
    std::wstring get_Extension() const override { return L".map"; }
    std::wstring get_IDF() const override { return L"IDF_PCRaster"; }
    std::wstring get_Description() const override { return L"Loads and saves datasets in PCRaster format"; }

protected:
    std::wstring get_DialogTitle() const override { return L"Pick a PCRaster file"; }
    std::wstring get_DialogFilter() const override { return L"PCRaster files (*.map)|*.map|All files (*.*)|*.*"; }
    std::wstring get_DialogCancelText() const override { return L"PCRaster file selection cancelled."; }
};

class CIODrv_GDAL_SagaGIS : public CIODrv_GDAL {
public:
    CIODrv_GDAL_SagaGIS();
    std::wstring get_ID() const override { return L"655B3392-8C56-4075-9F2C-5FACD445C01E"; }
    std::wstring get_Caption() const override { return L"SAGA GIS binary format grid (.sdat)"; }
    std::wstring get_Extension() const override { return L".sdat"; }
    std::wstring get_IDF() const override { return L"IDF_SagaGIS"; }
    std::wstring get_Description() const override { return L"Loads and saves datasets in SAGA GIS Binary format"; }

protected:
    std::wstring get_DialogTitle() const override { return L"Pick a SAGA GIS Binary file"; }
    std::wstring get_DialogFilter() const override {
        return L"SAGA GIS Binary files (*.sdat)|*.sdat|All files (*.*)|*.*";
    }
    std::wstring get_DialogCancelText() const override { return L"SAGA GIS Binary file selection cancelled."; }
};

}  // namespace vlm_io
