// The raster driver interface: one driver object per file format.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace vlm {
template <typename T>
class ILayer_INFO;
class ILayer_INT32;
class ILayer_FLT32;
class ISession;
class IUI;
}  // namespace vlm

namespace vlm_io {

// Identifier of a driver: a GUID text without braces, compared code unit by code unit.
using IODrvID = std::wstring;

// Cell type codes of loads and saves.
enum DataTypeCode : int32_t {
    dtcUnspecified = 0,
    dtcINT32 = 1,
    dtcFLT32 = 2,
};

using LayerInfoINT32 = vlm::ILayer_INFO<int32_t>;
using LayerInfoFLT32 = vlm::ILayer_INFO<float>;
using spLayerInfoINT32 = std::shared_ptr<LayerInfoINT32>;
using spLayerInfoFLT32 = std::shared_ptr<LayerInfoFLT32>;
using spLayerINT32 = std::shared_ptr<vlm::ILayer_INT32>;
using spLayerFLT32 = std::shared_ptr<vlm::ILayer_FLT32>;

class IIODrv {
public:
    // Identity.
    virtual std::wstring get_ID() const = 0;
    virtual std::wstring get_Caption() const = 0;
    virtual std::wstring get_Extension() const = 0;
    virtual std::wstring get_IDF() const = 0;
    virtual std::wstring get_Description() const = 0;
    // Which layer properties the file states itself.
    virtual bool FileHasColumnCount() const = 0;
    virtual bool FileHasRowCount() const = 0;
    virtual bool FileHasBackground() const = 0;
    virtual bool FileHasNoData() const = 0;
    virtual bool FileHasCellSize() const = 0;
    virtual bool HasBandSelection() const = 0;
    // Data-type codes: valid are 0, 1, 2; loadable and savable are 1 and 2.
    virtual bool IsDataTypeValid(int32_t data_type) const = 0;
    virtual bool CanLoadDataType(int32_t data_type) const = 0;
    virtual bool CanSaveDataType(int32_t data_type) const = 0;
    // Asks for an input file and puts it into the record (changed in place, returned).
    virtual spLayerInfoINT32 PickInputFile(std::shared_ptr<vlm::IUI> ui, spLayerInfoINT32 info) = 0;
    // Asks for a file; empty text when the user cancels.
    virtual std::wstring PickOutputFile(std::shared_ptr<vlm::IUI> ui) = 0;
    // Fills into the record what the file states; returns the same record.
    virtual spLayerInfoINT32 CompleteLayerInfo(spLayerInfoINT32 info) = 0;
    // The name of the file a save writes for the output name |name| (a path
    // or a file name). The saves write under it, and what the program records
    // about the file (a run's mark, its log) names it by it alone.
    virtual std::wstring WrittenName(const std::wstring& name) const = 0;
    virtual bool SaveLayerINT32ToInfoPath(spLayerINT32 layer, int32_t data_type) = 0;
    virtual bool SaveLayerFLT32ToInfoPath(spLayerFLT32 layer, int32_t data_type) = 0;
    // Writes the layer; an empty path stands for the record's own file.
    virtual bool SaveLayerINT32(spLayerINT32 layer, const std::wstring& path, int32_t data_type) = 0;
    virtual bool SaveLayerFLT32(spLayerFLT32 layer, const std::wstring& path, int32_t data_type) = 0;
    // Writes the layer as SaveLayerINT32 / SaveLayerFLT32 does and declares
    // `nodata` as the band's no-data value where the format has one (the
    // fill of output rasters, so that other programs do not read it as data).
    // Formats without such a declaration write the layer alone.
    virtual bool SaveLayerINT32DeclaringNoData(spLayerINT32 layer, const std::wstring& path, double nodata) {
        (void)nodata;
        return SaveLayerINT32(std::move(layer), path, 0);
    }
    virtual bool SaveLayerFLT32DeclaringNoData(spLayerFLT32 layer, const std::wstring& path, double nodata) {
        (void)nodata;
        return SaveLayerFLT32(std::move(layer), path, 0);
    }
    // Reads the record's source file into a new layer; empty after logging the reason.
    virtual spLayerINT32 LoadLayerINT32(spLayerInfoINT32 info, std::shared_ptr<vlm::ISession> session) = 0;
    // Default records of this driver.
    virtual spLayerInfoINT32 NewLayerInfoINT32() = 0;
    virtual spLayerInfoFLT32 MakeLayerInfoFLT32From(const LayerInfoINT32& info) = 0;
    virtual spLayerInfoFLT32 MakeLayerInfoFLT32FromShared(spLayerInfoINT32 info) = 0;
    virtual spLayerInfoFLT32 NewLayerInfoFLT32() = 0;
    virtual ~IIODrv() = default;
};

using spIODrv = std::shared_ptr<IIODrv>;

// Widens a narrow text byte by byte through the global locale.
std::wstring WidenString(const std::string& text);

}  // namespace vlm_io
