// The session and its services.
#include "session.h"

#include <filesystem>
#include <map>
#include <vector>

#include "decimaltext.h"
#include "engine.h"
#include "grd_batch.h"
#include "layer.h"
#include "layer_flt32mem.h"
#include "layer_info.h"
#include "layer_int32mem.h"
#include "layer_nodata.h"
#include "model_cat.h"
#include "raster_io/input_palette.h"
#include "raster_io/iodrv.h"
#include "raster_io/iodrv_registry.h"
#include "raster_io/raster_format.h"
#include "textconv.h"
#include "vlm_exception.h"

namespace vlm {

namespace {

// A function-local static: the slot is built on its first call, so get_Session and set_Session can
// be used from any translation unit at any time, and an empty pointer is held until something is
// installed.
std::shared_ptr<ISession>& SessionSlot() {
    static std::shared_ptr<ISession> session;
    return session;
}

// Logged whenever a record's driver identifier has no registered driver, by loading and by every
// save.
const wchar_t* const kDriverNotFound = L"IO driver failure (not found).";

}  // namespace

// Each service getter returns this object through another base, so all services share one set of
// members. enable_shared_from_this lets LoadLayerINT32 hand drivers a shared pointer to the
// session, which needs the session to be owned by a shared_ptr, as create_Session makes it.
class CSession : public ISession,
                 public IActiveModel,
                 public IIO_Services,
                 public IBatchLiner,
                 public IEngineFactory,
                 public std::enable_shared_from_this<CSession> {
public:
    // The registry exists before the builders are registered; the two palettes stay empty until
    // their getters are first called.
    explicit CSession(std::shared_ptr<IUI> ui) : m_UI(std::move(ui)) {
        m_Registry = vlm_io::CreateIODrvRegistry();
        RegisterEngineBuilders(m_Builders);
    }

    // The palettes, which hold drivers taken from the registry, are dropped before the registry;
    // the user dialogue is released last.
    ~CSession() override {
        m_PaletteFLT32.reset();
        m_PaletteINT32.reset();
        m_Registry.reset();
        m_Builders.clear();
        m_ActiveModel.reset();
        m_Texts.clear();
        m_UI.reset();
    }

    // ---- ISession ----
    std::shared_ptr<IUI> get_UI() override { return m_UI; }
    // CreateEngine passes the address of this member to every builder, so engines can see the
    // value set here.
    void set_RunCounter(int32_t value) override { m_RunCounter = value; }
    IActiveModel* get_ActiveModelService() override { return this; }
    IIO_Services* get_IOServices() override { return this; }
    IBatchLiner* get_BatchLiner() override { return this; }
    IEngineFactory* get_EngineFactory() override { return this; }
    // Replaces any earlier text under the same key.
    void set_Text(int32_t key, const std::wstring& text) override { m_Texts[key] = text; }
    // find rather than operator[], so asking for an unknown key returns an empty text and adds no
    // entry.
    std::wstring get_Text(int32_t key) override {
        auto it = m_Texts.find(key);
        return it == m_Texts.end() ? std::wstring() : it->second;
    }
    // Both arguments are ignored.
    void AcceptText(int32_t, const std::wstring&) override {}

    // ---- IActiveModel ----
    std::shared_ptr<IModel_CAT> get_ActiveModel() override { return m_ActiveModel; }
    // The session's reference to the previous model goes when the new pointer is moved in.
    void set_ActiveModel(std::shared_ptr<IModel_CAT> model) override { m_ActiveModel = std::move(model); }

    // ---- IIO_Services ----
    using IIO_Services::CreateLayerFLT32From;

    std::wstring MakeUniqueFileName(const std::wstring& path, const std::wstring& pattern) override;
    std::shared_ptr<ILayer_INT32> LoadLayerINT32(std::shared_ptr<ILayer_INFO<int32_t>> record) override;
    int32_t SaveLayerINT32(std::shared_ptr<ILayer_INT32> layer, const std::wstring& path) override;
    int32_t SaveLayerFLT32(std::shared_ptr<ILayer_FLT32> layer, const std::wstring& path) override;
    int32_t SaveLayerINT32DeclaringNoData(std::shared_ptr<ILayer_INT32> layer, const std::wstring& path,
                                          double nodata) override;
    int32_t SaveLayerFLT32DeclaringNoData(std::shared_ptr<ILayer_FLT32> layer, const std::wstring& path,
                                          double nodata) override;
    // The same call as the free function CreateLayerINT32 at the end of this file.
    std::shared_ptr<ILayer_INT32> CreateLayerINT32(std::shared_ptr<ILayer_INFO<int32_t>> record) override {
        return create_Layer_INT32MEM(std::move(record));
    }
    std::shared_ptr<ILayer_FLT32> CreateLayerFLT32(std::shared_ptr<ILayer_INFO<float>> record) override {
        return create_Layer_FLT32MEM(std::move(record));
    }
    std::shared_ptr<ILayer_FLT32> CreateLayerFLT32From(const ILayer_INFO<int32_t>& record) override;
    std::shared_ptr<ILayer_FLT32> CreateLayerFLT32FromShared(std::shared_ptr<ILayer_INFO<int32_t>> record) override;
    vlm_io::spIODrv get_DriverOfType(const std::wstring& type_id) const override { return FindDriver(type_id); }
    std::shared_ptr<vlm_io::IInputPallette_INT32> get_InputPaletteINT32() override;
    std::shared_ptr<vlm_io::IInputPallette_FLT32> get_InputPaletteFLT32() override;

    // ---- IBatchLiner ----
    std::shared_ptr<ILayer_INFO<int32_t>> LayerInfoFromBatchLine(const CBatchEntry& entry) override;
    std::wstring BatchLineFromLayerInfo(std::shared_ptr<ILayer_INFO<int32_t>> record) override;

    // ---- IEngineFactory ----
    std::shared_ptr<IVLM_Engine> CreateEngine() override;

private:
    // Empty both for an unknown identifier and once the registry has been reset; every driver
    // lookup in this class goes through here.
    vlm_io::spIODrv FindDriver(const std::wstring& id) const { return m_Registry ? m_Registry->Find(id) : nullptr; }
    template <typename LayerPtr, typename Save>
    int32_t SaveThroughDriver(const LayerPtr& layer, const std::wstring& path, Save save);

    std::shared_ptr<IUI> m_UI;
    int32_t m_RunCounter = 0;
    std::map<int32_t, std::wstring> m_Texts;
    std::shared_ptr<IModel_CAT> m_ActiveModel;
    EngineBuilderList m_Builders;
    vlm_io::spIODrv_Registry m_Registry;
    std::shared_ptr<vlm_io::IInputPallette_INT32> m_PaletteINT32;
    std::shared_ptr<vlm_io::IInputPallette_FLT32> m_PaletteFLT32;
};

// ---- input/output services -------------------------------------------------

std::wstring CSession::MakeUniqueFileName(const std::wstring& path, const std::wstring& pattern) {
    namespace fs = std::filesystem;
    // The folder is the path itself unless the path names an existing non-folder entry, so a path
    // that does not exist yet is taken as a folder.
    fs::path base = ToPath(path);
    fs::path folder = (fs::exists(base) && !fs::is_directory(base)) ? base.parent_path() : base;
    // Pattern with no "%d": the single name is returned if free, otherwise vlm_exception is
    // thrown.
    if (pattern.find(L"%d") == std::wstring::npos) {
        // Without a number to vary there is one candidate only.
        fs::path candidate = folder / ToPath(pattern);
        if (!fs::exists(candidate)) return FromPath(candidate);
        throw vlm_exception(L"Cannot make a unique file name: ", FromPath(candidate));
    }
    // No upper bound: the loop ends at the first free name. Example: folder "out", pattern
    // "run%d.txt", with run1.txt and run2.txt present, gives out/run3.txt.
    for (int64_t n = 1;; ++n) {
        fs::path candidate = folder / ToPath(wfmt(pattern, n));
        if (!fs::exists(candidate)) return FromPath(candidate);
    }
}

std::shared_ptr<ILayer_INT32> CSession::LoadLayerINT32(std::shared_ptr<ILayer_INFO<int32_t>> record) {
    dbg_Checkpoint(7102);
    // A null record also ends here, logged as a missing driver.
    auto driver = record ? FindDriver(record->get_DriverID()) : nullptr;
    if (!driver) {
        LogAdd(lmtError, kDriverNotFound);
        return nullptr;
    }
    // A built-in type reads any bytes as cells: a file in a format it does not
    // read (a GeoTIFF under a raw type) would give classes that are no classes;
    // a GDAL type that reads a header beside any file (EHdr) would too.
    {
        // Every registered driver is offered as a candidate; the registry exists here because a
        // driver was found through it.
        std::vector<vlm_io::spIODrv> candidates;
        for (uint64_t i = 0; i < m_Registry->get_Count(); ++i)
            candidates.push_back(m_Registry->get_At(static_cast<int32_t>(i)));
        const std::wstring refusal = vlm_io::FormatRefusalText(*driver, record->get_NameExternal(), candidates);
        // A non-empty refusal text is logged and the load is refused before the driver reads
        // anything.
        if (!refusal.empty()) {
            LogAdd(lmtError, refusal);
            return nullptr;
        }
    }
    // The driver gets the session as a shared pointer for its own service calls.
    return driver->LoadLayerINT32(record, shared_from_this());
}

// Finds the layer's driver and lets `save` write the layer to the path (the
// record's own name when the path is empty).
template <typename LayerPtr, typename Save>
int32_t CSession::SaveThroughDriver(const LayerPtr& layer, const std::wstring& path, Save save) {
    // A null layer fails without logging anything.
    if (!layer) return vlmFailure;
    const auto& info = layer->get_LayerInfo();
    // The driver comes from the layer's own record, not from the target path.
    auto driver = FindDriver(info.get_DriverID());
    if (!driver) {
        LogAdd(lmtError, kDriverNotFound);
        return vlmFailure;
    }
    const std::wstring target = path.empty() ? info.get_NameExternal() : path;
    // The lambda's boolean becomes vlmSuccess or vlmFailure.
    return save(*driver, target) ? vlmSuccess : vlmFailure;
}

int32_t CSession::SaveLayerINT32(std::shared_ptr<ILayer_INT32> layer, const std::wstring& path) {
    dbg_Checkpoint(7103);
    // The lambda captures the layer by reference; it only runs inside SaveThroughDriver, while the
    // argument is still alive.
    return SaveThroughDriver(layer, path, [&](vlm_io::IIODrv& d, const std::wstring& t) {
        return d.SaveLayerINT32(layer, t, 0);
    });
}

int32_t CSession::SaveLayerFLT32(std::shared_ptr<ILayer_FLT32> layer, const std::wstring& path) {
    dbg_Checkpoint(7104);
    return SaveThroughDriver(layer, path, [&](vlm_io::IIODrv& d, const std::wstring& t) {
        return d.SaveLayerFLT32(layer, t, 0);
    });
}

int32_t CSession::SaveLayerINT32DeclaringNoData(std::shared_ptr<ILayer_INT32> layer, const std::wstring& path,
                                                double nodata) {
    dbg_Checkpoint(7103);
    return SaveThroughDriver(layer, path, [&](vlm_io::IIODrv& d, const std::wstring& t) {
        // Passes the no-data value on to the driver, where the interface's default version would
        // drop it and call SaveLayerINT32.
        return d.SaveLayerINT32DeclaringNoData(layer, t, nodata);
    });
}

int32_t CSession::SaveLayerFLT32DeclaringNoData(std::shared_ptr<ILayer_FLT32> layer, const std::wstring& path,
                                                double nodata) {
    dbg_Checkpoint(7104);
    return SaveThroughDriver(layer, path, [&](vlm_io::IIODrv& d, const std::wstring& t) {
        return d.SaveLayerFLT32DeclaringNoData(layer, t, nodata);
    });
}

std::shared_ptr<ILayer_FLT32> CSession::CreateLayerFLT32From(const ILayer_INFO<int32_t>& record) {
    auto driver = FindDriver(record.get_DriverID());
    // The driver may build the float record itself; when the driver is missing or builds none, the
    // integer record's clone_FLT32 is used instead.
    std::shared_ptr<ILayer_INFO<float>> info = driver ? driver->MakeLayerInfoFLT32From(record) : nullptr;
    if (!info) info = std::shared_ptr<ILayer_INFO<float>>(record.clone_FLT32());
    // Whichever way the record was made, its file path becomes the integer record's external name.
    info->set_FilePath(record.get_NameExternal());
    return CreateLayerFLT32(info);
}

std::shared_ptr<ILayer_FLT32> CSession::CreateLayerFLT32FromShared(std::shared_ptr<ILayer_INFO<int32_t>> record) {
    // Only this shared-pointer form can receive null, and it answers an empty layer.
    if (!record) return nullptr;
    auto driver = FindDriver(record->get_DriverID());
    std::shared_ptr<ILayer_INFO<float>> info = driver ? driver->MakeLayerInfoFLT32FromShared(record) : nullptr;
    if (!info) info = std::shared_ptr<ILayer_INFO<float>>(record->clone_FLT32());
    info->set_FilePath(record->get_NameExternal());
    return CreateLayerFLT32(info);
}

std::shared_ptr<vlm_io::IInputPallette_INT32> CSession::get_InputPaletteINT32() {
    // Built once; later calls return the same palette, holding the drivers in registry order.
    if (!m_PaletteINT32) {
        m_PaletteINT32 = vlm_io::CreateInputPalletteINT32();
        for (uint64_t i = 0; i < m_Registry->get_Count(); ++i)
            m_PaletteINT32->AddDriver(m_Registry->get_At(static_cast<int32_t>(i)));
    }
    return m_PaletteINT32;
}

std::shared_ptr<vlm_io::IInputPallette_FLT32> CSession::get_InputPaletteFLT32() {
    if (!m_PaletteFLT32) {
        m_PaletteFLT32 = vlm_io::CreateInputPalletteFLT32();
        for (uint64_t i = 0; i < m_Registry->get_Count(); ++i)
            m_PaletteFLT32->AddDriver(m_Registry->get_At(static_cast<int32_t>(i)));
    }
    return m_PaletteFLT32;
}

// ---- batch lines -----------------------------------------------------------

std::shared_ptr<ILayer_INFO<int32_t>> CSession::LayerInfoFromBatchLine(const CBatchEntry& entry) {
    vlm_io::spIODrv driver;
    // Picks the first registered driver whose IDF equals the entry's type code exactly, skipping
    // empty slots.
    for (uint64_t i = 0; i < m_Registry->get_Count() && !driver; ++i) {
        auto candidate = m_Registry->get_At(static_cast<int32_t>(i));
        if (candidate && candidate->get_IDF() == entry.get_TypeCode()) driver = candidate;
    }
    if (!driver) return nullptr;

    // The line's values are copied into a fresh record from that driver.
    auto info = driver->NewLayerInfoINT32();
    info->set_NameExternal(entry.get_Path());
    // The file the layer comes from: rasters saved beside it take its georeference.
    info->set_FilePath(entry.get_Path());
    info->set_CellSize(entry.get_CellSize());
    info->set_RowCount(entry.get_RowCount());
    info->set_ColCount(entry.get_ColCount());
    info->set_BackgroundValue(entry.get_Background());
    info->set_Band(entry.get_Band());
    // Only an eight-field line carries a no-data value; otherwise the record keeps what
    // NewLayerInfoINT32 gave it.
    if (entry.get_FieldCount() == 8) info->set_NoDataValue(entry.get_NoData());
    SetFieldsGivenAsX(*info, entry.get_XFields());
    info->set_AllowClassZero(true);
    // The driver completes the record last, after every value from the line has been set.
    driver->CompleteLayerInfo(info);
    return info;
}

std::wstring CSession::BatchLineFromLayerInfo(std::shared_ptr<ILayer_INFO<int32_t>> record) {
    // Null record or unregistered driver: empty text, with nothing logged.
    if (!record) return std::wstring();
    auto driver = FindDriver(record->get_DriverID());
    if (!driver) return std::wstring();

    const std::wstring& path = record->get_NameExternal();
    // Checks for a comma, a carriage return or a line feed.
    if (path.find_first_of(L",\r\n") != std::wstring::npos) {
        // Fields are separated by commas and lines by line breaks: such a
        // line would not read back as the same layer.
        LogAdd(lmtError, wfmt(L"Cannot write a batch line for '%s': the path contains a comma or a line break.",
                              path));
        return std::wstring();
    }

    const std::wstring x(L"x");
    // A map without a geotransform has only the cell size given for it.
    const bool file_cell = driver->FileHasCellSize() &&
                           !(record->get_CellSize() > 0.0 && FileStatesNoCellSize(*driver, *record));
    std::wstring cell = file_cell ? x : ExactDecimalText(record->get_CellSize(), 4);
    std::wstring rows = driver->FileHasRowCount() ? x : wfmt(L"%d", record->get_RowCount());
    std::wstring cols = driver->FileHasColumnCount() ? x : wfmt(L"%d", record->get_ColCount());
    // "x" stands for the value the file declares, 0 where it declares none: a
    // value given in its place is written, or the line would read back without it.
    std::wstring nodata = wfmt(L"%d", record->get_NoDataValue());
    // Written as "x" only when the driver's files carry no-data and the record's value equals the
    // file's declared one, 0 if none is declared. Example: file declares -9999 and the record
    // holds -9999, giving "x"; the record holds 0 instead, giving "0".
    if (driver->FileHasNoData() && record->get_NoDataValue() == AskFileNoData(*driver, *record).declared.value_or(0))
        nodata = x;
    // Background and band are always written as numbers; the last field is the driver's IDF, which
    // LayerInfoFromBatchLine matches on reading.
    return wfmt(L"%s, %s, %d, %s, %s, %d, %s, %s", path, cell, record->get_BackgroundValue(), rows, cols,
                record->get_Band(), nodata, driver->get_IDF());
}

// ---- engines ---------------------------------------------------------------

std::shared_ptr<IVLM_Engine> CSession::CreateEngine() {
    dbg_Checkpoint(7101);
    // Without an active model the error is logged and no builder is asked.
    if (!m_ActiveModel) {
        LogAdd(lmtError, L"No active model to run.");
        return nullptr;
    }
    // Builders are tried in registration order; the first engine built is returned, and empty if
    // no builder takes the type.
    for (auto& builder : m_Builders) {
        int32_t type = m_ActiveModel->get_AnalysisType();
        auto engine = builder->Build(type, m_ActiveModel, &m_RunCounter);
        if (engine) return engine;
    }
    return nullptr;
}

// ---- free functions --------------------------------------------------------

std::shared_ptr<ISession> create_Session(std::shared_ptr<IUI> ui) { return std::make_shared<CSession>(std::move(ui)); }

// Swaps in the new session and hands back the previous one; passing an empty pointer uninstalls
// the session.
std::shared_ptr<ISession> set_Session(std::shared_ptr<ISession> session) {
    std::shared_ptr<ISession> previous = SessionSlot();
    SessionSlot() = std::move(session);
    return previous;
}

// Returns a copy, so the caller keeps the session alive even if set_Session later replaces it.
std::shared_ptr<ISession> get_Session() { return SessionSlot(); }

vlm_io::spIODrv DriverOfLayerType(const std::wstring& type_id) {
    const std::shared_ptr<ISession> session = get_Session();
    // Looked up through the installed session's registry, so the answer depends on which session
    // is installed.
    return session ? session->get_IOServices()->get_DriverOfType(type_id) : nullptr;
}

std::wstring WrittenNameOfLayerType(const std::wstring& type_id, const std::wstring& name) {
    const vlm_io::spIODrv driver = DriverOfLayerType(type_id);
    // Without a session or a driver, the name comes back unchanged.
    return driver ? driver->WrittenName(name) : name;
}

// Uses no session at all.
std::shared_ptr<ILayer_INT32> CreateLayerINT32(std::shared_ptr<ILayer_INFO<int32_t>> record) {
    return create_Layer_INT32MEM(std::move(record));
}

}  // namespace vlm
