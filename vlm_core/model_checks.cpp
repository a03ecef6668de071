// The two checks that decide whether a model can run: the consistency check
// before a run and the run requirements of each loaded layer.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <exception>
#include <limits>
#include <new>
#include <optional>
#include <set>

#include "census.h"
#include "decimaltext.h"
#include "engine.h"
#include "engine_base.h"
#include "engine_nstd.h"
#include "grd_batch.h"
#include "inputfile.h"
#include "layer.h"
#include "layer_geometry.h"
#include "layer_info.h"
#include "layer_int32mem.h"
#include "layer_load.h"
#include "layer_nodata.h"
#include "levelswitches.h"
#include "messagelist.h"
#include "model_cat.h"
#include "numeric_entry.h"
#include "numerics.h"
#include "options.h"
#include "outputraster.h"
#include "raster_io/input_palette.h"
#include "raster_io/iodrv_builtin.h"
#include "raster_io/iodrv_gdal.h"
#include "raster_io/raster_format.h"
#include "resultsetmwa.h"
#include "resultstore.h"
#include "sampling.h"
#include "session.h"
#include "stenciltraits.h"
#include "table_classdescriptors.h"
#include "table_factory.h"
#include "textconv.h"
#include "vlm_exception.h"
#include "vlm_services.h"
#include "vlm_strings.h"

namespace vlm {

namespace {

void Error(const std::wstring& text) { LogAdd(lmtError, text); }
void Note(const std::wstring& text) { LogAdd(lmtMessage, text); }

// The patch, class and landscape options of an analysis type (0: none).
struct LevelOptions {
    int32_t patch, cls, land;
};

// The value when it is a whole number within 32 bits, else 0 (which no rule,
// shape or analysis type uses). Never throws.
int32_t WholeOrZero(double value) {
    if (!std::isfinite(value) || value != std::trunc(value) || value < -2147483648.0 || value > 2147483647.0) return 0;
    return static_cast<int32_t>(value);
}


// Whether a layer's file states its rows, columns and cell size itself: its
// record's values then stand for nothing until the file is read, and a file
// that cannot be read fails that layer alone in the run.
bool FileStatesItsSize(const ILayer_INFO<int32_t>& layer) {
    const vlm_io::spIODrv driver = DriverOfLayerType(layer.get_DriverID());
    return driver && driver->FileHasRowCount() && driver->FileHasColumnCount() && driver->FileHasCellSize();
}

// The drivers a layer's type may be changed to: the refusal of a file in
// another format names the type that reads it.
std::vector<vlm_io::spIODrv> CandidateDrivers() {
    std::vector<vlm_io::spIODrv> drivers;
    std::shared_ptr<ISession> session = get_Session();
    auto palette = session ? session->get_IOServices()->get_InputPaletteINT32() : nullptr;
    for (int32_t i = palette ? palette->get_IdxBegin() : 0; palette && i < palette->get_Count(); ++i) {
        auto entry = palette->get_Item(i);
        if (entry && entry->m_Driver) drivers.push_back(entry->m_Driver);
    }
    return drivers;
}

// The census refuses a no-data value that is the background value, either
// sign: said here with the layer's name. A map that declares no no-data
// value was given 0 (what "x" in the batch line stands for), which a
// background of 0 then meets: the user is told where another one goes.
std::wstring NoDataRefusal(const ILayer_INFO<int32_t>& layer) {
    const int32_t background = layer.get_BackgroundValue();
    const int32_t nodata = layer.get_NoDataValue();
    if (CensusAbs(background) != CensusAbs(nodata)) return std::wstring();
    const std::wstring path = EscapeControls(layer.get_NameExternal());
    if (background == 0 && nodata == 0)
        return wfmt(L"The map %s declares no no-data value, so 0 was taken as its no-data value, and the background "
                    L"value 0 cannot share it. %s",
                    path, BackgroundZeroAdvice());
    return wfmt(L"Background value and NO_DATA cannot share the same value (+/-%d). Please fix the input dataset and "
                L"re-run the analysis: %s",
                CensusAbs(nodata), path);
}

// Whether the cell size a layer's row keeps is the one its map states: the
// model file keeps the map's own number, so only a size that came through a
// decimal text of ten digits or more may differ, in its last digits.
bool SameCellSize(double kept, double stated) {
    return std::fabs(kept - stated) <= 1e-9 * std::max(std::fabs(kept), std::fabs(stated));
}

// Why the size a layer's row keeps for its map (rows, columns and, where the
// map states one, cell size) is not the size the map states now, as when the
// map was written again under its name after it was added: the run reads the
// map's cells at the row's size, and the areas would be those of other cells.
// Said as the refusal of a row without a size is, with the same way to have
// the size read again; empty when they agree or the file cannot be read
// (what keeps it from being read is said by the other questions).
std::wstring StoredSizeRefusal(const ILayer_INFO<int32_t>& layer, vlm_io::IIODrv& driver) {
    if (!driver.FileHasRowCount() || !driver.FileHasColumnCount() || !driver.FileHasCellSize()) return std::wstring();
    // The map read as a layer added now reads it, its words kept from the log.
    vlm_io::spLayerInfoINT32 stated = driver.NewLayerInfoINT32();
    if (!stated) return std::wstring();
    stated->set_NameExternal(layer.get_NameExternal());
    stated->set_FilePath(layer.get_FilePath());
    stated->set_Band(layer.get_Band());
    stated->set_RowCount(0);
    stated->set_ColCount(0);
    stated->set_CellSize(0.0);
    {
        LogLines unheard;
        const CLogCapture capture(unheard);
        driver.CompleteLayerInfo(stated);
    }
    if (stated->get_RowCount() <= 0 || stated->get_ColCount() <= 0) return std::wstring();
    // A map without a geotransform states no cell size: the row's is its only one.
    const bool states_cells = stated->get_CellSize() > 0.0;
    if (stated->get_RowCount() == layer.get_RowCount() && stated->get_ColCount() == layer.get_ColCount() &&
        (!states_cells || SameCellSize(layer.get_CellSize(), stated->get_CellSize())))
        return std::wstring();
    const auto number = [](double value) { return ExactDecimalText(value, 0); };
    const std::wstring cells =
        states_cells ? wfmt(L" and cells of %s", number(stated->get_CellSize())) : std::wstring();
    return wfmt(L"The row count, column count or cell size of the layer %s (rows %d, columns %d, cell size %s) is "
                L"not the map's own: the map states %d rows, %d columns%s; add the map to the model again (or name "
                L"it in a batch file, with x for its size) so that its size is read from it.",
                EscapeControls(layer.get_NameExternal()), layer.get_RowCount(), layer.get_ColCount(),
                number(layer.get_CellSize()), stated->get_RowCount(), stated->get_ColCount(), cells);
}

// The whole-landscape engine's words for a layer that holds nothing to analyse.
const wchar_t* const kNoLandscape = L"This dataset does not contain a landscape, please review the file content.";

// Why the layer's no-data value cannot be taken, as the check says it before
// the run: a model row's value other than the band's own, or one the
// background shares (|about| tells which, where given). Asked of a map
// whatever its units, before they are.
std::wstring LayerNoDataRefusal(const ILayer_INFO<int32_t>& layer, vlm_io::IIODrv& driver,
                                LayerRefusalTopic* about = nullptr) {
    // A model row's no-data value other than the band's own would drop a
    // class, or read the band's no-data as one: refused as a batch line's is.
    if (!vlm_io::GDALFormatOf(driver).empty()) {
        if (const std::optional<int32_t> declared = vlm_io::DeclaredNoDataValue(driver, layer)) {
            const int32_t given = layer.get_NoDataValue();
            const std::wstring conflict = DeclaredNoDataConflict(wfmt(L"%d", given), given, *declared);
            if (!conflict.empty() && !NothingIsNoDataEitherWay(layer, given)) {
                if (about) *about = LayerRefusalTopic::nodata;
                return L"The no-data value of the layer " + EscapeControls(layer.get_NameExternal()) + L" " +
                       conflict +
                       DeclaredNoDataAdvice(layer, wfmt(L"%d", given), given,
                                            L"; give the layer the band's own in the layer dialog") +
                       L".";
            }
        }
    }
    if (about) *about = LayerRefusalTopic::background;
    return NoDataRefusal(layer);
}

// Areas, edges and distances of a map in degrees or feet would be numbers of
// no meaning (its cells, a fraction of a degree, also read as too small).
// Such a map is refused last, once nothing else would refuse the same cells
// in metres: a negative no-data value whose positive twin is a class, which
// the run tells of a |landscape| layer's map in metres once it is read, is
// told from the file first, so that the advice to reproject is given only to
// a layer that would then run. A tile or point grid's census is not asked
// that question in metres: nor is it here. |about|, where given, tells which
// of the two the refusal is.
// The cells are read once, where an answer needs them, and that reading
// answers every question: a block it cannot read refuses the map as the run
// would ("Cannot read row ..."), and a map whose every cell is no-data is
// told so as the run tells it, never given an advice.
std::wstring NotInMetresRefusal(const ILayer_INFO<int32_t>& layer, vlm_io::IIODrv& driver, bool landscape,
                                LayerRefusalTopic* about = nullptr) {
    const std::wstring& path = layer.get_NameExternal();
    if (!vlm_io::MapNotInMetres(driver, path)) return std::wstring();
    if (about) *about = LayerRefusalTopic::units;
    if (vlm_io::GDALFormatOf(driver).empty())
        return vlm_io::UnitsRefusalText(driver, path, layer.get_BackgroundValue(), layer.get_NoDataValue());
    const int32_t nodata = NoDataAsRead(layer, driver);
    // The file opened and its cells read where they were needed, the cells are asked.
    bool read = false;
    const std::wstring refusal =
        vlm_io::UnitsRefusalOfLayer(driver, layer, nodata, landscape, [&](const vlm_io::LayerCells& cells) {
            read = true;
            if (!landscape) return std::wstring();
            const std::wstring takes_class = NoDataTakesClassRefusalOfFile(layer, driver, cells);
            if (!takes_class.empty() && about) *about = LayerRefusalTopic::nodata;
            if (!takes_class.empty() || !cells.read || cells.inside) return takes_class;
            if (about) *about = LayerRefusalTopic::landscape;
            return std::wstring(kNoLandscape);
        });
    if (!read && about) *about = LayerRefusalTopic::reading;
    return refusal;
}

// Why the run would refuse the layer's file before it reads a cell, in the
// words the run would use, naming the file; empty when nothing is against it.
// Only the first reason is given: the later ones follow from it. A
// |landscape| layer is analysed; a tile or point grid is not.
std::wstring LayerFileRefusal(const std::shared_ptr<ILayer_INFO<int32_t>>& layer, vlm_io::IIODrv& driver,
                              const std::vector<vlm_io::spIODrv>& candidates, bool landscape) {
    const std::wstring& path = layer->get_NameExternal();
    const bool library_type = !vlm_io::GDALFormatOf(driver).empty();
    // A missing file, a special file or a name the library would read as an instruction.
    const MessageList named = library_type ? vlm_io::CIODrv_GDAL::ValidateLayerInfo(layer)
                                           : vlm_io::CIODrv_BuiltIn::ValidateLayerInfo(layer);
    if (!named.empty()) return named.front().text;
    if (!library_type) {
        CInputFile file;
        std::wstring reason;
        if (file.Open(path, reason) != InputRead::Ok)
            return OpenFailureIsPlain(file) ? L"Cannot open file: " + EscapeControls(path) : FileNotReadText(path, reason);
        // The built-in types read any bytes as cells.
        const std::wstring format = vlm_io::FormatRefusalText(driver, path, candidates);
        if (!format.empty()) return format;
        const std::wstring content = vlm_io::ContentRefusalText(driver, *layer);
        if (!content.empty()) return content;
    } else {
        // The type's reader opens files of its own format alone, also when a
        // batch line states the grid's size itself.
        const std::wstring format = vlm_io::FormatRefusalText(driver, path, candidates);
        if (!format.empty()) return format;
        const std::wstring geometry = vlm_io::GeometryRefusalText(driver, path);
        if (!geometry.empty()) return geometry;
    }
    if (library_type) {
        const std::wstring cell_size = vlm_io::CellSizeRefusalText(driver, *layer);
        if (!cell_size.empty()) return cell_size;
        const std::wstring stored_size = StoredSizeRefusal(*layer, driver);
        if (!stored_size.empty()) return stored_size;
    }
    const std::wstring nodata = LayerNoDataRefusal(*layer, driver);
    if (!nodata.empty()) return nodata;
    return NotInMetresRefusal(*layer, driver, landscape);
}

// False, after the one line that names the file, when the record describes
// no grid the run can read: what the run would refuse for the file is said
// once, before the run.
bool GridFileReadable(const std::shared_ptr<ILayer_INFO<int32_t>>& layer,
                      const std::vector<vlm_io::spIODrv>& candidates, bool landscape) {
    // A layer given a data type that cannot read its file keeps rows,
    // columns and cell size of -1.
    if (!IsValidLayerGeometry(layer->get_RowCount(), layer->get_ColCount(), layer->get_CellSize()) &&
        !FileStatesItsSize(*layer)) {
        Error(wfmt(L"Invalid row count, column count or cell size for layer %s (rows %d, columns %d, cell size "
                   L"%.3f): rows and columns must be at least 1 and the cell size at least %.3f.",
                   EscapeControls(layer->get_NameExternal()), layer->get_RowCount(), layer->get_ColCount(),
                   layer->get_CellSize(), kSmallestCellSize));
        return false;
    }
    // A model row is refused a background value as a batch line is.
    const std::wstring background = BackgroundValueProblem(layer->get_BackgroundValue());
    if (!background.empty()) {
        Error(wfmt(L"The background value of the layer %s holds \"%d\", which %s; give the layer another in the "
                   L"layer dialog.",
                   EscapeControls(layer->get_NameExternal()), layer->get_BackgroundValue(), background));
        return false;
    }
    const vlm_io::spIODrv driver = DriverOfLayerType(layer->get_DriverID());
    if (!driver) return true;
    const std::wstring refusal = LayerFileRefusal(layer, *driver, candidates, landscape);
    if (refusal.empty()) return true;
    Error(refusal);
    return false;
}

// Every layer of the batch describes a grid a run can analyse, from a file
// the run can read.
bool CheckLayerFiles(const std::shared_ptr<IGrd_Batch>& batch, bool result) {
    const std::vector<vlm_io::spIODrv> candidates = CandidateDrivers();
    for (int32_t i = batch->get_IdxBegin(); i < batch->get_IdxEnd(); ++i) {
        const auto layer = batch->get_Layer(i);
        if (layer && !GridFileReadable(layer, candidates, true)) result = false;
    }
    return result;
}

// The tile or point grid the analysis type reads beside each layer: its
// batch line and what the engine calls it.
struct SideGrid {
    std::wstring spec;
    const wchar_t* what = L"";
    std::shared_ptr<ILayer_INFO<int32_t>> record;  // as its batch line describes it
};

SideGrid SideGridOf(IModel_CAT& model, int32_t analysis_type) {
    SideGrid grid;
    if (analysis_type == atXUPT) grid = {model.get_String(XUPT_GRID_INFO), L"user tile layer", nullptr};
    if (analysis_type == atPUPP && model.get_Option(PUPP_USE_GRID))
        grid = {model.get_String(PUPP_GRID_INFO), L"point grid", nullptr};
    return grid;
}

// The side grid's file, put to the same test as a layer's; what reading its
// line found against the file is said once, saying which grid it is. A line
// that describes no grid is left to the analysis, which says so.
bool CheckSideGridFile(SideGrid& grid) {
    if (grid.spec.empty() || !get_Session()) return true;
    LogLines said;
    {
        const CLogCapture capture(said);
        grid.record = GridRecordFromLine(grid.spec);
    }
    bool refused = false;
    for (const auto& line : said) refused = refused || line.first == lmtError;
    if (!refused) {
        // Its notes are the run's to say.
        const CLogCapture capture(said);
        refused = grid.record && !GridFileReadable(grid.record, CandidateDrivers(), false);
    }
    if (!refused) return true;
    for (auto& line : said)
        if (line.first == lmtError) line.second = L"The " + std::wstring(grid.what) + L": " + line.second;
    LogAddLines(said);
    grid.record.reset();
    return false;
}

// Whether the side grid, as its file states its size, covers the layer's
// rows and columns: a grid of another size is refused before it is read.
bool SideGridFits(const SideGrid& grid, const ILayer_INT32& layer) {
    if (!grid.record || !IsValidLayerGeometry(grid.record->get_RowCount(), grid.record->get_ColCount(),
                                              grid.record->get_CellSize()))
        return true;
    return GridSizeMatches(grid.record->get_RowCount(), grid.record->get_ColCount(), true, layer, grid.what,
                           grid.spec);
}

// Results that have nowhere to go are known before the run: the folder the
// save will walk is walked and tried now, by the save's own test.
bool ResultFolderUsable(IModel_CAT& model, int32_t analysis_type) {
    const std::wstring path = model.get_String(OUTPUT_FOLDER_PATH);
    if (!model.get_Option(AUTO_SAVE_RESULTS) || path.empty() || !WritesResultFiles(analysis_type)) return true;
    return CheckResultBasePath(path);
}

// Whether every file the run will write beside the layer's map (the patch
// id raster, the tile or point id grid, the moving window's folder) can be
// made there, by the save's own test; false after the line that says why.
bool BesideFilesWritable(const std::shared_ptr<IModel_CAT>& model, int32_t analysis_type, const ILayer_INT32& layer,
                         const std::wstring& map) {
    if (analysis_type == atXMWA) return CreateResultsetMWA(model)->MakeOutputFolder(map);
    std::wstring refusal;
    // Each is written by the layer's driver, which names its file.
    const std::wstring& type = layer.get_LayerInfo().get_DriverID();
    if (analysis_type == atNSTD && model->get_Option(GENERATE_PATCH_ID_FILE))
        refusal = RasterSaveRefusal(
            CEngine_NSTD::MakePatchIdFileName(map, WholeOrZero(model->get_Numeric(NEIGHBORHOOD_RULE))), true, type);
    if (analysis_type == atXUNI) refusal = RasterSaveRefusal(MakeIdGridPath(map, L"tiles%05d"), false, type);
    if (analysis_type == atRWOV || analysis_type == atRNOV || analysis_type == atPUPP)
        refusal = RasterSaveRefusal(MakeIdGridPath(map, L"points%05d"), false, type);
    if (refusal.empty()) return true;
    Error(refusal);
    return false;
}

// What reading each table file no selected metric needs finds against it,
// read by the run's own road with the first layer's classes, as warnings:
// the run reads them without a word (see CreateTableFactory).
LogLines UnneededTableWarnings(IModel_CAT& model, const std::shared_ptr<ILayer_INT32>& layer) {
    LogLines warnings;
    const auto files = GetUnneededTableFiles(model);
    if (files.empty()) return warnings;
    const std::wstring descriptor_path = model.get_String(pclTABLE_PATH_CLASS_DESCRIPTORS);
    // The class descriptor files are read again here, silently: the run
    // requirements read them too and say once what is wrong with them.
    std::shared_ptr<ITable_Factory> factory;
    {
        LogLines again;
        const CLogCapture capture(again);
        factory = CreateTableFactory(layer, descriptor_path, false);
    }
    // Tables are read against the classes the descriptor files name; with
    // one unread, nothing is known of them, and a table that is fine must
    // not be called unreadable.
    const std::wstring last_read = descriptor_path.empty() ? layer->get_LayerInfo().get_NameCPF() : descriptor_path;
    const auto descriptors = factory->get_ClassDescriptors(descriptor_path);
    if (!last_read.empty() && (!descriptors || descriptors->get_FilePath() != last_read)) return warnings;
    for (const auto& file : files) {
        LogLines said;
        bool loaded = false;
        {
            const CLogCapture capture(said);
            if (file.first == pclTABLE_PATH_EDGE_DEPTH)
                loaded = factory->CreateEdgeDepth(file.second, false) != nullptr;
            if (file.first == pclTABLE_PATH_EDGE_CONTRAST) loaded = factory->CreateEdgeContrast(file.second) != nullptr;
            if (file.first == pclTABLE_PATH_SIMILARITY) loaded = factory->CreateSimilarity(file.second) != nullptr;
            if (file.first == pclTABLE_PATH_RESISTANCE) loaded = factory->CreateResistance(file.second) != nullptr;
        }
        if (loaded) continue;
        bool named = false;
        for (const auto& line : said)
            if (line.first == lmtError) {
                warnings.emplace_back(lmtWarning, line.second);
                named = true;
            }
        if (!named)
            warnings.emplace_back(lmtWarning, L"The table file " + EscapeControls(file.second) + L" cannot be read.");
        warnings.emplace_back(lmtWarning, L"No selected metric needs that table: the run goes on without it.");
    }
    return warnings;
}

// Every layer of the batch loaded as the run loads it and put through the
// run's own tests: the run requirements of the model and the analysis's
// first steps (window against the map, tile and point grids). What any of
// them refuses is said here, once, and the run is not started; nothing is
// analysed or written. The user's records are left as they are: each layer
// is loaded from a copy.
bool TryEveryLayer(IModel_CAT& model, int32_t analysis_type, const SideGrid& side_grid) {
    std::shared_ptr<ISession> session = get_Session();
    if (!session) return true;
    EngineBuilderList builders;
    RegisterEngineBuilders(builders);
    // The engine lives within this call only, and holds the model no longer.
    const std::shared_ptr<IModel_CAT> held(&model, [](IModel_CAT*) {});
    std::shared_ptr<IVLM_Engine> built;
    for (const auto& builder : builders)
        if (!built) built = builder->Build(analysis_type, held, nullptr);
    CEngine_BASE* engine = dynamic_cast<CEngine_BASE*>(built.get());
    // The tables rebuilt for each layer are the run's doing, not an edit of
    // the user's: no change is noted while the layers are tried.
    struct Unnoted {
        std::shared_ptr<IChangeTracker> previous = set_ChangeTracker(create_ChangeTracker_NULL());
        ~Unnoted() { set_ChangeTracker(previous); }
    } unnoted;
    bool result = true;
    std::set<std::wstring> refused;
    bool tables_tried = false;
    LogLines table_warnings;
    auto batch = model.get_InputBatch();
    for (int32_t i = batch->get_IdxBegin(); i < batch->get_IdxEnd(); ++i) {
        const auto record = batch->get_Layer(i);
        if (!record) continue;
        std::shared_ptr<ILayer_INFO<int32_t>> copy(record->clone_INT32());
        copy->set_NameExternal(record->get_NameExternal());  // a clone starts without it
        const std::wstring path = EscapeControls(record->get_NameExternal());
        // A layer that passes says its notes and warnings in the run, where
        // they belong to its analysis; one that fails says them here, with
        // the refusal.
        LogLines said;
        bool passed = false;
        {
            const CLogCapture capture(said);
            std::shared_ptr<ILayer_INT32> layer = LoadLayerNamed(copy, L"The map cannot be read: " + path);
            if (layer && !tables_tried) {
                tables_tried = true;
                table_warnings = UnneededTableWarnings(model, layer);
            }
            if (layer) {
                struct ClearLayer {
                    IModel_CAT& model;
                    ~ClearLayer() { model.ClearLandscapeLayer(); }
                } clear{model};
                passed = model.CheckRunRequirements(layer) && SideGridFits(side_grid, *layer) &&
                         (!engine || engine->CheckDataset(layer)) &&
                         BesideFilesWritable(held, analysis_type, *layer, record->get_NameExternal());
            }
        }
        LogAddLines(table_warnings);
        table_warnings.clear();
        if (passed) continue;
        // A file every layer reads (a table of the model) fails each of
        // them alike: its refusal is said once.
        for (const auto& line : said)
            if (line.first != lmtError || refused.insert(line.second).second) LogAdd(line.first, line.second);
        result = false;
    }
    return result;
}

bool GetLevelOptions(int32_t analysis_type, LevelOptions& out) {
    switch (analysis_type) {
        case atNSTD: out = {50020, 50021, 50022}; return true;
        case atXMWA: out = {0, 50032, 50034}; return true;
        case atXUPT: out = {50024, 50025, 50026}; return true;
        case atXUNI: out = {50028, 50029, 50030}; return true;
        case atPUPP: out = {50035, 50036, 50037}; return true;
        case atRWOV: out = {50043, 50044, 50045}; return true;
        case atRNOV: out = {50039, 50040, 50041}; return true;
        default: return false;
    }
}

// What the analysis page calls each sampling type's windows, in the check's
// refusals and warnings.
const wchar_t* SamplingWords(int32_t analysis_type) {
    switch (analysis_type) {
        case atXMWA: return L"moving window";
        case atXUNI: return L"uniform tiles";
        case atPUPP: return L"user provided points";
        case atRWOV: return L"random points with overlap";
        case atRNOV: return L"random points without overlap";
        default: return L"analysis";
    }
}

// The kernel numerics of the sampling types: shape, square side, circle
// radius, hexagon radius.
bool GetKernelIds(int32_t analysis_type, int32_t ids[4]) {
    switch (analysis_type) {
        case atXMWA: ids[0] = 30016; ids[1] = 30021; ids[2] = 30022; ids[3] = 30023; return true;
        case atPUPP: ids[0] = 30039; ids[1] = 30034; ids[2] = 30032; ids[3] = 30033; return true;
        case atRWOV: ids[0] = 30018; ids[1] = 30027; ids[2] = 30028; ids[3] = 30029; return true;
        case atRNOV: ids[0] = 30017; ids[1] = 30024; ids[2] = 30025; ids[3] = 30026; return true;
        default: return false;
    }
}

const double kMinCellSize = 0.001;

// What a model holds for a value the user has not given.
const double kNotSet = -1.0;

// Whether the model names a file for every table its selection needs (a
// fixed edge depth needs none); each missing one is said with the words the
// run would fail every layer with.
bool NeededTablesNamed(IModel_CAT& model) {
    bool named = true;
    for (const TableNeed& need : GetNeededTables(CLevelSwitches(model))) {
        if (need.table == NeededTable::EdgeDepth && model.get_Option(pclEDGE_DEPTH_FIXED_USE)) continue;
        if (!model.get_String(need.path_id).empty()) continue;
        Error(need.missing_text);
        named = false;
    }
    return named;
}

// Whether every value the selection needs is set (-1 stands for a value not
// set) and lies within its limits; each one missing is said with the words
// the run would fail every layer with, each one outside with the dialog's
// name of it. The maximum number of classes, the threshold distance and the
// search radius count whatever the level options say.
bool NeededValuesSet(IModel_CAT& model, const CLevelSwitches& switches) {
    static const std::vector<int32_t> kNeedRadius = [] {
        std::vector<int32_t> ids = {10074, 10075, 10076, 10077, 10078, 10079, 10080, 10081, 10082, 10083};
        for (int32_t first : {10192, 10324, 10198, 10330})
            for (int32_t i = 0; i < 6; ++i) ids.push_back(first + i);
        return ids;
    }();
    const auto any_selected = [&model](const std::vector<int32_t>& ids) {
        for (int32_t id : ids)
            if (model.get_MetricSelected(id)) return true;
        return false;
    };
    const struct {
        bool needed;
        int32_t numeric;
        const wchar_t* missing;
        const wchar_t* words;
    } rules[] = {
        {switches.need_core && model.get_Option(pclEDGE_DEPTH_FIXED_USE), pclEDGE_DEPTH_FIXED_VAL,
         L"A fixed edge depth value is required but not set.", L"fixed edge depth"},
        {model.get_MetricSelected(10367), lMAX_CLASS_NUMBER, L"A maximum number of classes is required but not set.",
         L"maximum number of classes"},
        {any_selected({10227, 10359}), clTHRESHOLD_DISTANCE, L"A threshold value is required but not set.",
         L"threshold distance"},
        {any_selected(kNeedRadius), pclSEARCH_RADIUS, L"A search_radius is required but not set.", L"search radius"},
    };
    bool set = true;
    for (const auto& rule : rules) {
        if (!rule.needed) continue;
        const double value = model.get_Numeric(rule.numeric);
        const std::wstring outside = value == kNotSet ? std::wstring(rule.missing)
                                                      : NumericOutsideLimits(rule.numeric, value, rule.words);
        if (outside.empty()) continue;
        Error(outside);
        set = false;
    }
    return set;
}

// The border allowance of each sampling type, in percent of a window's cells:
// a value outside 0 to 100 accepts no window or every window for a reason the
// user did not give.
struct BorderPercentRule {
    int32_t analysis_type;
    int32_t id;
};
const BorderPercentRule kBorderPercents[] = {
    {atXMWA, BORDER_PERCENT_XMWA}, {atXUNI, BORDER_PERCENT_XUNI}, {atPUPP, BORDER_PERCENT_PUPP},
    {atRWOV, BORDER_PERCENT_RWOV}, {atRNOV, BORDER_PERCENT_RNOV},
};

// False, with the limits in an error line, when the border allowance of the
// analysis type or the share of background edges counted lies outside them.
bool SharesInRange(IModel_CAT& model, int32_t analysis_type) {
    bool ok = true;
    const auto test = [&model, &ok](int32_t id, const std::wstring& words) {
        const std::wstring outside = NumericOutsideLimits(id, model.get_Numeric(id), words);
        if (outside.empty()) return;
        Error(outside);
        ok = false;
    };
    test(clBGND_PART_EDGE_VAL, L"percentage of background and boundary edges counted as edge");
    for (const BorderPercentRule& rule : kBorderPercents)
        if (rule.analysis_type == analysis_type)
            test(rule.id, std::wstring(L"border percentage of the ") + SamplingWords(analysis_type));
    return ok;
}


// Whether any cell of the layer lies inside the landscape (background
// included); a layer of no-data cells alone has none: they are counted as
// cells outside it.
bool HasCellInsideLandscape(const ILayer_INT32& layer) {
    const std::shared_ptr<ICensus> census = layer.get_Census();
    if (!census) return true;
    for (int32_t i = census->idx_bgn(false); i < census->idx_end(); ++i)
        if (census->get_Entry(i).cell_count > 0) return true;
    return false;
}

}  // namespace

// ---- rules shared by the checks --------------------------------------------

bool CModel_CAT::LevelRule(int32_t patch_option, int32_t class_option, int32_t landscape_option) {
    bool ok = true;
    bool patch_on = patch_option != 0 && get_Option(patch_option);
    bool class_on = get_Option(class_option);
    bool land_on = get_Option(landscape_option);
    if (patch_on && CountSelectedMetrics(mlPatch, true) == 0) {
        Error(GetMessageText(26));
        ok = false;
    }
    if (class_on && CountSelectedMetrics(mlClass, true) == 0) {
        Error(GetMessageText(27));
        ok = false;
    }
    if (land_on && CountSelectedMetrics(mlLandscape, true) == 0) {
        Error(GetMessageText(28));
        ok = false;
    }
    if (!patch_on && !class_on && !land_on) {
        Error(GetMessageText(25));
        ok = false;
    }
    return ok;
}

bool CModel_CAT::AutosaveRule() {
    if (get_Option(50017) && get_String(60006).empty()) {
        Error(L"Autosaving results requires a base file path.");
        return false;
    }
    return true;
}

bool CModel_CAT::SingleLayerRule() {
    auto batch = get_InputBatch();
    if (batch->get_IdxEnd() - batch->get_IdxBegin() != 1) {
        Error(GetMessageText(36));
        return false;
    }
    return true;
}

// ---- consistency -----------------------------------------------------------

bool CModel_CAT::CheckNSTD(bool result) {
    result = LevelRule(50020, 50021, 50022) && result;
    result = AutosaveRule() && result;
    return result;
}

bool CModel_CAT::CheckXMWA(bool result) {
    result = LevelRule(0, 50032, 50034) && result;
    result = SingleLayerRule() && result;
    return result;
}

bool CModel_CAT::CheckXUPT(bool result) {
    result = LevelRule(50024, 50025, 50026) && result;
    result = AutosaveRule() && result;
    if (get_String(60009).empty()) {
        Error(GetMessageText(39));
        result = false;
    }
    return result;
}

bool CModel_CAT::CheckXUNI(bool result) {
    result = LevelRule(50028, 50029, 50030) && result;
    result = AutosaveRule() && result;
    result = SingleLayerRule() && result;
    return result;
}

bool CModel_CAT::CheckPUPP(bool result) {
    result = LevelRule(50035, 50036, 50037) && result;
    result = AutosaveRule() && result;
    result = SingleLayerRule() && result;
    if (get_Option(50046)) {
        if (get_String(60007).empty()) {
            Error(GetMessageText(38));
            result = false;
        }
    } else if (get_String(60008).empty()) {
        Error(GetMessageText(37));
        result = false;
    }
    return result;
}

bool CModel_CAT::CheckRWOV(bool result) {
    result = LevelRule(50043, 50044, 50045) && result;
    result = AutosaveRule() && result;
    result = SingleLayerRule() && result;
    return result;
}

bool CModel_CAT::CheckRNOV(bool result) {
    result = LevelRule(50039, 50040, 50041) && result;
    result = AutosaveRule() && result;
    result = SingleLayerRule() && result;
    return result;
}

// The engines divide and loop by these numbers; a value that would make them
// divide by zero, loop without end or size nothing is refused here.
bool CModel_CAT::CheckEngineNumbers(int32_t analysis_type, bool result) {
    double rule_value = get_Numeric(30010);
    int32_t rule = WholeOrZero(rule_value);
    if ((rule != 4 && rule != 8) || rule_value != static_cast<double>(rule)) {
        Error(wfmt(L"The cell neighborhood rule must be 4 or 8 cells, not %g.", rule_value));
        result = false;
    }

    // Each value by the words its dialog shows, and what it belongs to.
    const std::wstring of = SamplingWords(analysis_type);
    // A fraction a model file holds is refused with the limits, not cut: the
    // run lays sizes in whole meters and draws whole counts of windows.
    auto require_within = [this, &result](int32_t id, const std::wstring& words) {
        const std::wstring outside = NumericOutsideLimits(id, get_Numeric(id), words);
        if (outside.empty()) return;
        Error(outside);
        result = false;
    };
    auto sized = [&require_within](int32_t id, const std::wstring& words) { require_within(id, words + L" (meters)"); };
    if (analysis_type == atXUNI) sized(TILE_SIZE_XUNI, L"tile side length of the " + of);

    int32_t kernel[4];
    if (GetKernelIds(analysis_type, kernel)) {
        static const wchar_t* const kSizeWords[3] = {L"square side size", L"circle radius", L"hexagon radius"};
        double shape_value = get_Numeric(kernel[0]);
        int32_t shape = WholeOrZero(shape_value);
        if (shape < 0 || shape > 2 || shape_value != static_cast<double>(shape)) {
            Error(wfmt(L"The window shape of the %s must be 0 (square) or 1 (round), not %g.", of, shape_value));
            result = false;
        } else {
            sized(kernel[1 + shape], std::wstring(kSizeWords[shape]) + L" of the " + of);
        }
    }

    if (analysis_type == atRWOV || analysis_type == atRNOV)
        require_within(analysis_type == atRWOV ? SAMPLE_COUNT_RWOV : SAMPLE_COUNT_RNOV, L"sample count of the " + of);
    return result;
}

bool CModel_CAT::CheckConsistency() {
    // A stored value, however odd, is a reason to refuse the run, never an
    // exception that ends the program.
    try {
        return CheckConsistencyOfValues();
    } catch (const std::bad_alloc&) {
        throw;  // out of memory is not a fault of the model
    } catch (const vlm_exception& e) {
        Error(L"The model cannot be checked: " + e.get_Message());
    } catch (const std::exception& e) {
        Error(L"The model cannot be checked: " + FromUtf8(e.what()));
    }
    Note(L"Model cannot run in current configuration.");
    return false;
}

bool CModel_CAT::CheckConsistencyOfValues() {
    dbg_Checkpoint(7301);
    // What the check opens is what the run will hold its files to.
    const CInputCheckScope seen;
    bool result = true;
    auto batch = get_InputBatch();
    if (batch->get_IdxBegin() == batch->get_IdxEnd()) {
        Error(L"No input layers selected.");
        result = false;
    }
    Note(GetMessageText(35));
    result = CheckLayerFiles(batch, result);

    // Read without the store's conversion, which refuses values that are not
    // whole numbers by throwing.
    const double type_value = get_Numeric(30015);
    int32_t type = WholeOrZero(type_value);
    if (type == 0 && type_value != 0.0)
        Error(wfmt(L"The analysis type (ANALYSIS_TYPE) must be a whole number of 32 bits, not %g.", type_value));
    switch (type) {
        case atNSTD: result = CheckNSTD(result); break;
        case atXMWA: result = CheckXMWA(result); break;
        case atXUPT: result = CheckXUPT(result); break;
        case atXUNI: result = CheckXUNI(result); break;
        case atPUPP: result = CheckPUPP(result); break;
        case atRWOV: result = CheckRWOV(result); break;
        case atRNOV: result = CheckRNOV(result); break;
        default:
            Note(L"Unknown or unsupported analysis type.");
            result = false;
            break;
    }
    if (type >= atNSTD && type <= atRNOV) result = CheckEngineNumbers(type, result);
    if (!SharesInRange(*this, type)) result = false;
    if (type >= atNSTD && type <= atRNOV && !NeededTablesNamed(*this)) result = false;
    if (type >= atNSTD && type <= atRNOV && !NeededValuesSet(*this, CLevelSwitches(*this))) result = false;
    SideGrid side_grid = SideGridOf(*this, type);
    if (type >= atNSTD && type <= atRNOV && !CheckSideGridFile(side_grid)) result = false;
    if (result && !ResultFolderUsable(*this, type)) result = false;
    // The layers are read only for a model whose values and files passed:
    // the run's tests of a layer would otherwise repeat what was said.
    if (result && !TryEveryLayer(*this, type, side_grid)) result = false;

    if (result)
        Note(L"Model consistency check: OK");
    else
        Note(L"Model cannot run in current configuration.");
    return result;
}

// ---- run requirements ------------------------------------------------------

bool CModel_CAT::CheckDatasetLevels() {
    LevelOptions o;
    if (!GetLevelOptions(get_AnalysisType(), o)) return false;
    return LevelRule(o.patch, o.cls, o.land);
}

bool CModel_CAT::CheckDatasetLevelsMWA() { return LevelRule(0, 50032, 50034); }

bool CModel_CAT::CheckRunRequirements(std::shared_ptr<ILayer_INT32> layer) {
    dbg_Checkpoint(7302);
    bool result = true;
    if (!layer) {
        Error(L"No landscape layer to check.");
        return false;
    }
    // A negative no-data value would take its positive twin, a class inside the landscape, away.
    const vlm_io::spIODrv driver = DriverOfLayerType(layer->get_LayerInfo().get_DriverID());
    const std::wstring takes_class = NoDataTakesClassRefusal(*layer, driver.get());
    if (!takes_class.empty()) {
        Error(takes_class);
        return false;
    }

    // 1. The layer becomes the landscape layer, with its tables.
    try {
        set_LandscapeLayer(layer, true);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const vlm_exception& e) {
        Error(e.get_Message());
        result = false;
    } catch (const std::exception& e) {
        Error(FromUtf8(e.what()));
        result = false;
    }

    // 2. Cell size.
    const ILayer_INFO<int32_t>& info = layer->get_LayerInfo();
    if (!(info.get_CellSize() >= kMinCellSize)) {
        Error(wfmt(L"Cells size too small for layer %s ( < %.3f)", info.get_NameExternal(), kMinCellSize));
        result = false;
    }

    // A class descriptor file the model names and that could not be read
    // (its reader has said why, naming it) refuses the layer: generated class
    // names would count the classes it flags as background as classes.
    // The same holds for the layer's own file, read before the model's.
    const std::wstring descriptor_path = get_String(pclTABLE_PATH_CLASS_DESCRIPTORS);
    const std::wstring last_read = descriptor_path.empty() ? info.get_NameCPF() : descriptor_path;
    if (!last_read.empty()) {
        const auto read = get_ClassDescriptors();
        if (!read || read->get_FilePath() != last_read) result = false;
    }
    // The layer's own class descriptor file, a named pipe or a device, is refused unread.
    if (!info.get_NameCPF().empty()) {
        const std::wstring special = SpecialFileProblem(info.get_NameCPF());
        if (!special.empty()) {
            Error(FileNotReadText(info.get_NameCPF(), special));
            result = false;
        }
    }

    // 3.-6. Tables the selected metrics need.
    CLevelSwitches switches(*this);
    for (const TableNeed& need : GetNeededTables(switches)) {
        if (IsTableLoaded(*this, need.table)) continue;
        // A named file that did not load has already said why (no class of
        // the layer in it, a bad header, ...): "not loaded" would be false.
        if (get_String(need.path_id).empty()) Error(need.missing_text);
        result = false;
    }

    // 7.-11. Numerics the selected metrics need.
    if (!NeededValuesSet(*this, switches)) result = false;

    // 12. Classes: at least one active; background classes recoded to index 2.
    auto descriptors = get_ClassDescriptors();
    if (!HasCellInsideLandscape(*layer)) {
        // No-data alone: no table could enable a class here, so the table is not what to review.
        Error(kNoLandscape);
        result = false;
    } else if (!descriptors || descriptors->CountActiveClasses() == 0) {
        Error(L"There are no classes enabled in the descriptor table. Please review the table and restart the "
              L"analysis.");
        result = false;
    } else if (result) {
        std::vector<int32_t> background = descriptors->get_BackgroundIndices();
        if (!background.empty()) {
            auto reclass = create_ReclassBackground(background, 2);
            layer->Transform(*reclass);
        }
    }

    // 13. Levels of the analysis type.
    bool levels = false;
    int32_t type = get_AnalysisType();
    if (type == atXMWA)
        levels = CheckDatasetLevelsMWA();
    else if (type >= atNSTD && type <= atRNOV)
        levels = CheckDatasetLevels();
    return result && levels;
}

std::wstring LayerUnitsRefusal(const std::shared_ptr<ILayer_INFO<int32_t>>& layer, LayerRefusalTopic* about) {
    const vlm_io::spIODrv driver = layer ? DriverOfLayerType(layer->get_DriverID()) : nullptr;
    if (!driver || !vlm_io::MapNotInMetres(*driver, layer->get_NameExternal())) return std::wstring();
    const std::wstring nodata = LayerNoDataRefusal(*layer, *driver, about);
    return nodata.empty() ? NotInMetresRefusal(*layer, *driver, true, about) : nodata;
}

}  // namespace vlm
