// The session: the process-wide service locator. It owns the user dialogue,
// the run counter, the raster driver registry, the engine builders, the input
// palettes and the active model, and offers four services beside its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "vlm_defs.h"
#include "vlm_services.h"

namespace vlm_io {
class IIODrv;
class IInputPallette_INT32;
class IInputPallette_FLT32;
using spIODrv = std::shared_ptr<IIODrv>;
}  // namespace vlm_io

namespace vlm {

template <typename T>
class ILayer_INFO;
class ILayer_INT32;
class ILayer_FLT32;
class IModel_CAT;
class IVLM_Engine;
class CBatchEntry;

// The model the front end has open (one at a time).
class IActiveModel {
public:
    virtual std::shared_ptr<IModel_CAT> get_ActiveModel() = 0;
    // Replaces the active model; the previous one is released.
    virtual void set_ActiveModel(std::shared_ptr<IModel_CAT> model) = 0;
    virtual ~IActiveModel() = default;
};

// Loading and saving layers through the driver named in their record, making
// in-memory layers, free file names and the input palettes.
class IIO_Services {
public:
    // The first "<folder>/<pattern with %d = n>" (n = 1, 2, ...) that does not
    // exist. The folder is the path itself, or its parent folder when the path
    // names an existing entry that is not a folder.
    virtual std::wstring MakeUniqueFileName(const std::wstring& path, const std::wstring& pattern) = 0;
    // Empty when the driver is not registered ("IO driver failure (not
    // found)." is logged) or when the driver fails to load.
    virtual std::shared_ptr<ILayer_INT32> LoadLayerINT32(std::shared_ptr<ILayer_INFO<int32_t>> record) = 0;
    // An empty path writes to the record's external name. 1 or 10.
    virtual int32_t SaveLayerINT32(std::shared_ptr<ILayer_INT32> layer, const std::wstring& path) = 0;
    virtual int32_t SaveLayerFLT32(std::shared_ptr<ILayer_FLT32> layer, const std::wstring& path) = 0;
    // As above, declaring `nodata` as the band's no-data value where the
    // layer's format can (output rasters whose fill is no data).
    virtual int32_t SaveLayerINT32DeclaringNoData(std::shared_ptr<ILayer_INT32> layer, const std::wstring& path,
                                                  double nodata) {
        (void)nodata;
        return SaveLayerINT32(std::move(layer), path);
    }
    virtual int32_t SaveLayerFLT32DeclaringNoData(std::shared_ptr<ILayer_FLT32> layer, const std::wstring& path,
                                                  double nodata) {
        (void)nodata;
        return SaveLayerFLT32(std::move(layer), path);
    }
    // In-memory layers with a frame of one cell.
    virtual std::shared_ptr<ILayer_INT32> CreateLayerINT32(std::shared_ptr<ILayer_INFO<int32_t>> record) = 0;
    virtual std::shared_ptr<ILayer_FLT32> CreateLayerFLT32(std::shared_ptr<ILayer_INFO<float>> record) = 0;
    // A float layer shaped like the integer record (rows, columns, georeference);
    // the float record's file path is the integer record's external name.
    virtual std::shared_ptr<ILayer_FLT32> CreateLayerFLT32From(const ILayer_INFO<int32_t>& record) = 0;
    virtual std::shared_ptr<ILayer_FLT32> CreateLayerFLT32FromShared(
        std::shared_ptr<ILayer_INFO<int32_t>> record) = 0;
    std::shared_ptr<ILayer_FLT32> CreateLayerFLT32From(const std::shared_ptr<ILayer_INFO<int32_t>>& record) {
        return CreateLayerFLT32FromShared(record);
    }
    // The driver of a layer type by its identifier (a record's DriverID),
    // as the session registers it; empty for an identifier no driver has.
    virtual vlm_io::spIODrv get_DriverOfType(const std::wstring& type_id) const = 0;
    // Built on first request, listing every registered driver in order.
    virtual std::shared_ptr<vlm_io::IInputPallette_INT32> get_InputPaletteINT32() = 0;
    virtual std::shared_ptr<vlm_io::IInputPallette_FLT32> get_InputPaletteFLT32() = 0;
    virtual ~IIO_Services() = default;
};

// Conversion between a batch line ("path, cellsize, background, rows, cols,
// band, nodata, IDF_CODE") and an integer layer information record.
class IBatchLiner {
public:
    // Empty when no registered driver has the entry's type code (exact case).
    virtual std::shared_ptr<ILayer_INFO<int32_t>> LayerInfoFromBatchLine(const CBatchEntry& entry) = 0;
    // The eight-field line; empty when the record's driver is not registered
    // or when the path holds a comma (the line would not read back; an error
    // is logged in that case).
    virtual std::wstring BatchLineFromLayerInfo(std::shared_ptr<ILayer_INFO<int32_t>> record) = 0;
    virtual ~IBatchLiner() = default;
};

// Makes the engine for the active model's analysis type.
class IEngineFactory {
public:
    // Empty when no builder takes the type. An active model must be set.
    virtual std::shared_ptr<IVLM_Engine> CreateEngine() = 0;
    virtual ~IEngineFactory() = default;
};

class ISession {
public:
    virtual std::shared_ptr<IUI> get_UI() = 0;
    virtual void set_RunCounter(int32_t value) = 0;
    // The session itself seen through each service; never null, valid as
    // long as the session lives.
    virtual IActiveModel* get_ActiveModelService() = 0;
    virtual IIO_Services* get_IOServices() = 0;
    virtual IBatchLiner* get_BatchLiner() = 0;
    virtual IEngineFactory* get_EngineFactory() = 0;
    virtual void set_Text(int32_t key, const std::wstring& text) = 0;
    virtual std::wstring get_Text(int32_t key) = 0;
    virtual void AcceptText(int32_t key, const std::wstring& text) = 0;
    virtual ~ISession() = default;
};

// Builds a session for the user dialogue: the driver registry is built and the
// engine builders are registered; the palettes are made on first request.
std::shared_ptr<ISession> create_Session(std::shared_ptr<IUI> ui);
// Installs the process-wide session; returns the one installed before.
std::shared_ptr<ISession> set_Session(std::shared_ptr<ISession> session);
// The process-wide session; empty until a front end installs one.
std::shared_ptr<ISession> get_Session();

// The driver of a layer type by its identifier, as the process-wide
// session registers it; empty without a session or for an unknown one.
vlm_io::spIODrv DriverOfLayerType(const std::wstring& type_id);
// The name of the file the driver of the layer type |type_id| writes for the
// output name |name| (IIODrv::WrittenName); |name| itself where no such driver
// is known (and nothing is written).
std::wstring WrittenNameOfLayerType(const std::wstring& type_id, const std::wstring& name);

// What IIO_Services::CreateLayerINT32 does, without a session.
std::shared_ptr<ILayer_INT32> CreateLayerINT32(std::shared_ptr<ILayer_INFO<int32_t>> record);

}  // namespace vlm
