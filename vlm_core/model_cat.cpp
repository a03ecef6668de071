// The categorical model: parameters, metric selection, tables, input batch.
#include "model_cat.h"

#include <algorithm>
#include <exception>
#include <new>

#include "grd_batch.h"
#include "layer.h"
#include "levelswitches.h"
#include "metrics.h"
#include "numerics.h"
#include "options.h"
#include "scenario.h"
#include "table_classdescriptors.h"
#include "table_factory.h"
#include "table_typed.h"
#include "textconv.h"
#include "vlm_exception.h"
#include "vlm_services.h"
#include "vlm_strings.h"

namespace vlm {

namespace {

// Name given to a new model and to the scenario its constructor creates.
const wchar_t* const kDefaultName = L"default";
// Fixed text of every vlm_exception that Require throws; the operation and id follow it as the
// detail.
const wchar_t* const kAssertText = L"err_code == vlmSuccess";

// Tells the change tracker, if one is registered, whether a setter is about to change something.
// Callers pass the comparison of old and new value and call this before assigning, so the tracker
// always sees the request while the old value is still in place.
void Notify(bool changed) {
    auto tracker = get_ChangeTracker();
    if (tracker) tracker->NotifyChange(changed);
}

// A plain accessor met a failure code: the caller passed an id it should have
// known to be valid.
void Require(int32_t err_code, const wchar_t* operation, int32_t id) {
    // Turns a Try-form status code into an exception for the plain accessors. Example:
    // set_Option(5, true) with an unknown id logs "Bad option id: 5" inside TrySetOption, gets
    // vlmSetterError back and then throws here with " (set_Option, id 5)" as detail.
    if (err_code != vlmSuccess) throw vlm_exception(kAssertText, wfmt(L" (%s, id %d)", operation, id));
}

// Runs a store operation; whatever it throws becomes a log line and the
// failure code, so that no id coming from a file or a command line can take
// the program down.
template <class Fn>
int32_t Guarded(int32_t failure_code, const wchar_t* what, int32_t id, Fn fn) {
    // Catches whatever fn throws, logs it as "what id: message" and returns failure_code instead.
    // std::bad_alloc is rethrown untouched. The const char* branch matters because the metric
    // store throws BAD_ID_OR_INDEX as a plain const char* for ids outside 0 .. 19999; a null text
    // is logged as empty.
    try {
        return fn();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const vlm_exception& e) {
        LogAdd(lmtError, wfmt(L"%s %d: %s", what, id, e.get_Message()));
    } catch (const std::exception& e) {
        LogAdd(lmtError, wfmt(L"%s %d: %s", what, id, FromUtf8(e.what())));
    } catch (const char* text) {
        LogAdd(lmtError, wfmt(L"%s %d: %s", what, id, FromUtf8(text ? text : "")));
    } catch (...) {
        LogAdd(lmtError, wfmt(L"%s %d.", what, id));
    }
    return failure_code;
}

// Linear search; the id lists are short and this runs once per accessor call.
bool Contains(const std::vector<int32_t>& ids, int32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Six consecutive ids, the _MN, _AM, _MD, _RA, _SD and _CV statistics of one class or landscape
// metric. Example: Six(10204) gives 10204 .. 10209, cENN_MN to cENN_CV.
std::vector<int32_t> Six(int32_t first) { return {first, first + 1, first + 2, first + 3, first + 4, first + 5}; }

// Concatenates the lists in the order given; duplicates are kept.
std::vector<int32_t> Join(std::initializer_list<std::vector<int32_t>> parts) {
    std::vector<int32_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Metric groups: patch, class and landscape ids.
struct MetricGroup {
    // Ids that belong to one metric family at patch, class and landscape level; AnyOfGroup reads a
    // list only when its level is asked for.
    std::vector<int32_t> patch, cls, land;
};

// Each group is a function-local static, so it is built once on first use and shared afterwards.
// Here: pENN, cENN_MN .. cENN_CV and lENN_MN .. lENN_CV.
const MetricGroup& EnnGroup() {
    static const MetricGroup g{{10084}, Six(10204), Six(10336)};
    return g;
}
// pPROX, cPROX_MN .. cPROX_CV (10192 .. 10197) and lPROX_MN .. lPROX_CV (10324 .. 10329).
const MetricGroup& ProxGroup() {
    static const MetricGroup g{{10074}, Six(10192), Six(10324)};
    return g;
}
// pGYRATE, cGYRATE_MN .. cGYRATE_CV and lGYRATE_MN .. lGYRATE_CV.
const MetricGroup& GyrateGroup() {
    static const MetricGroup g{{10014}, Six(10115), Six(10247)};
    return g;
}
// pSIMI, cSIMI_MN .. cSIMI_CV and lSIMI_MN .. lSIMI_CV.
const MetricGroup& SimiGroup() {
    static const MetricGroup g{{10079}, Six(10198), Six(10330)};
    return g;
}
// Patch pECON; class cCWED, cTECI and cECON_MN .. cECON_CV; landscape lCWED, lTECI and lECON_MN ..
// lECON_CV.
const MetricGroup& EconGroup() {
    static const MetricGroup g{{10094}, Join({{10216, 10217}, Six(10218)}), Join({{10348, 10349}, Six(10350)})};
    return g;
}
// Patch pCORE, pNCORE and pCAI; class the CORE, DCORE and CAI statistics plus cTCA, cNDCA, cDCAD
// and cCPLAND; landscape the same three statistic blocks plus lTCA, lNDCA and lDCAD.
const MetricGroup& CoreGroup() {
    static const MetricGroup g{{10049, 10054, 10059},
                               Join({Six(10162), Six(10168), Six(10174), {10158, 10160, 10161, 10159}}),
                               Join({Six(10294), Six(10300), Six(10306), {10290, 10292, 10293}})};
    return g;
}

// Wraps a raw table pointer with the aliasing shared_ptr constructor: the result points at the
// table but shares ownership of the table set. Callers may therefore hold a table after switching
// scenario. A null table gives an empty pointer.
template <class Table>
std::shared_ptr<ITable_SquareVLM> ShareTable(const std::shared_ptr<ITables>& owner, Table* table) {
    if (!table) return nullptr;
    // The table belongs to the table set; the pointer keeps the set alive.
    return std::shared_ptr<ITable_SquareVLM>(owner, static_cast<ITable_SquareVLM*>(table));
}

}  // namespace

const std::wstring& ModelVersionCurrent() {
    static const std::wstring v(MODEL_VERSION_42);
    return v;
}

const std::wstring& ModelVersion401() {
    static const std::wstring v(MODEL_VERSION_401);
    return v;
}

std::shared_ptr<IModel_CAT> create_Model_CAT(int32_t model_type_code) {
    return std::make_shared<CModel_CAT>(model_type_code);
}

// Starts with exactly one scenario and makes it current. Every member below dereferences
// m_CurrentScenario without a check, and SelectScenario only ever picks an element of m_Scenarios,
// so the model always has a current scenario.
CModel_CAT::CModel_CAT(int32_t model_type_code) : m_Name(kDefaultName), m_ModelTypeCode(model_type_code) {
    m_Scenarios.push_back(create_Scenario(kDefaultName));
    m_CurrentScenario = m_Scenarios.front();
}

CModel_CAT::~CModel_CAT() = default;

std::wstring CModel_CAT::get_ModelVersion() const { return ModelVersionCurrent(); }

// Drops only the model's reference; the scenarios' tables are neither released nor rebuilt here.
void CModel_CAT::ClearLandscapeLayer() { m_LandscapeLayer.reset(); }

// Releases the tables of every scenario, not only the current one.
void CModel_CAT::ReleaseLayerTables() {
    for (auto& scenario : m_Scenarios) scenario->get_Tables()->Release();
}

// Like the other notifying setters, it reports before assigning, so an unchanged value still
// notifies, with false.
void CModel_CAT::set_Modified(int32_t value) {
    Notify(m_Modified != value);
    m_Modified = value;
}

void CModel_CAT::set_Name(const std::wstring& name) {
    Notify(m_Name != name);
    m_Name = name;
}

void CModel_CAT::set_Description(const std::wstring& text) {
    Notify(m_Description != text);
    m_Description = text;
}

// Reads numeric 30015 through get_NumericInt, which throws if the current scenario's store does
// not know that id. The member is therefore a cached copy of the store value, refreshed on each
// read.
int32_t CModel_CAT::get_AnalysisType() {
    // Written only when it changed: during a run the engines' threads all
    // read it at once, and a getter must not write then.
    const int32_t type = get_NumericInt(30015);
    if (m_AnalysisType != type) m_AnalysisType = type;
    return type;
}

// Updates the member and then the numeric store; set_NumericInt throws through Require if the
// store rejects the value.
void CModel_CAT::set_AnalysisType(int32_t type) {
    Notify(m_AnalysisType != type);
    m_AnalysisType = type;
    set_NumericInt(30015, type);
}

// Unlike the other setters it does not notify; it returns whether the flag changed and leaves
// reporting to the caller.
bool CModel_CAT::set_StateFlag(bool flag) {
    bool changed = m_StateFlag != flag;
    m_StateFlag = flag;
    return changed;
}

// Keys are descriptor indices from get_IdxBegin up to but excluding get_IdxEnd. An index whose
// descriptor is null still gets an entry with an empty name. Without a descriptor table the map is
// empty.
std::map<int32_t, std::wstring> CModel_CAT::get_ClassNames() {
    std::map<int32_t, std::wstring> names;
    auto table = get_ClassDescriptors();
    if (!table) return names;
    for (int32_t i = table->get_IdxBegin(); i < table->get_IdxEnd(); ++i) {
        auto d = table->get_DescriptorByIdx(i);
        names[i] = d ? d->get_Name() : std::wstring();
    }
    return names;
}

// The argument is ignored, and the map is the process-wide one, so every scenario answers the
// same.
std::map<int32_t, std::wstring> CModel_CAT::get_MetricAcronyms(int32_t) {
    return m_CurrentScenario->get_Metrics()->get_AcronymMap();
}

// ---- Try-forms -------------------------------------------------------------

int32_t CModel_CAT::TrySetMetricSelected(int32_t id, bool on) {
    // is_ValidID accepts only the 309 catalogue ids, so a catalogue index is refused here even
    // though the store would take it. Example: 102, the index of cPLAND 10102, is logged as a bad
    // id and gives vlmBadMetricId. Any status other than vlmSuccess from the store, including a
    // failed entry, becomes vlmBadMetricId as well.
    auto metrics = m_CurrentScenario->get_Metrics();
    return Guarded(vlmBadMetricId, L"Bad metric id:", id, [&]() -> int32_t {
        if (!metrics->is_ValidID(id)) {
            LogAdd(lmtError, wfmt(L"Bad metric id: %d", id));
            return vlmBadMetricId;
        }
        return metrics->set_Selected(id, on) == vlmSuccess ? vlmSuccess : vlmBadMetricId;
    });
}

// Reports the selection made through the first source. out is written only on success, so a
// caller's default survives a failure.
int32_t CModel_CAT::TryGetMetricSelected(int32_t id, bool& out) {
    const auto& metrics = m_CurrentScenario->get_Metrics();  // no copy: shared by the engines' threads
    return Guarded(vlmBadMetricId, L"Bad metric id:", id, [&]() -> int32_t {
        if (!metrics->is_ValidID(id)) {
            LogAdd(lmtError, wfmt(L"Bad metric id: %d", id));
            return vlmBadMetricId;
        }
        bool value = false;
        if (metrics->get_Selected(id, value) != vlmSuccess) return vlmBadMetricId;
        out = value;
        return vlmSuccess;
    });
}

// The id must be in the store's own id list before set_Value is tried; any other status maps to
// vlmSetterError.
int32_t CModel_CAT::TrySetOption(int32_t id, bool value) {
    auto options = m_CurrentScenario->get_Options();
    return Guarded(vlmSetterError, L"Bad option id:", id, [&]() -> int32_t {
        if (!Contains(options->get_Ids(), id)) {
            LogAdd(lmtError, wfmt(L"Bad option id: %d", id));
            return vlmSetterError;
        }
        return options->set_Value(id, value) == vlmSuccess ? vlmSuccess : vlmSetterError;
    });
}

// No id-list check here, so the store alone decides which ids answer. On failure out keeps its
// previous value.
int32_t CModel_CAT::TryGetOption(int32_t id, bool& out) {
    const auto& options = m_CurrentScenario->get_Options();  // no copy: shared by the engines' threads
    return Guarded(vlmSetterError, L"Bad option id:", id, [&]() -> int32_t {
        bool value = false;
        // The store also answers its "never on" id past the table.
        if (options->get_Value(id, value) != vlmSuccess) {
            LogAdd(lmtError, wfmt(L"Bad option id: %d", id));
            return vlmSetterError;
        }
        out = value;
        return vlmSuccess;
    });
}

// The two failures log differently: an unknown id, or a known property that refuses the value,
// named with get_NameOf.
int32_t CModel_CAT::TrySetNumericInt(int32_t id, int32_t value) {
    auto numerics = m_CurrentScenario->get_Numerics();
    return Guarded(vlmNumericSetterError, L"Bad numeric property id:", id, [&]() -> int32_t {
        if (!Contains(numerics->get_Ids(), id)) {
            LogAdd(lmtError, wfmt(L"Bad numeric property id: %d", id));
            return vlmNumericSetterError;
        }
        if (numerics->set_ValueInt(id, value) != vlmSuccess) {
            LogAdd(lmtError, wfmt(L"Numeric property %s cannot take the value %d.", numerics->get_NameOf(id), value));
            return vlmNumericSetterError;
        }
        return vlmSuccess;
    });
}

int32_t CModel_CAT::TrySetNumeric(int32_t id, double value) {
    auto numerics = m_CurrentScenario->get_Numerics();
    return Guarded(vlmNumericSetterError, L"Bad numeric property id:", id, [&]() -> int32_t {
        if (!Contains(numerics->get_Ids(), id)) {
            LogAdd(lmtError, wfmt(L"Bad numeric property id: %d", id));
            return vlmNumericSetterError;
        }
        if (numerics->set_Value(id, value) != vlmSuccess) {
            LogAdd(lmtError, wfmt(L"Numeric property %s cannot take the value %f.", numerics->get_NameOf(id), value));
            return vlmNumericSetterError;
        }
        return vlmSuccess;
    });
}

// Unknown id and failed read share one message and the same code.
int32_t CModel_CAT::TryGetNumericInt(int32_t id, int32_t& out) {
    const auto& numerics = m_CurrentScenario->get_Numerics();  // no copy: shared by the engines' threads
    return Guarded(vlmNumericSetterError, L"Bad numeric property id:", id, [&]() -> int32_t {
        int32_t value = 0;
        if (!Contains(numerics->get_Ids(), id) || numerics->get_ValueInt(id, value) != vlmSuccess) {
            LogAdd(lmtError, wfmt(L"Bad numeric property id: %d", id));
            return vlmNumericSetterError;
        }
        out = value;
        return vlmSuccess;
    });
}

int32_t CModel_CAT::TryGetNumeric(int32_t id, double& out) {
    const auto& numerics = m_CurrentScenario->get_Numerics();  // no copy: shared by the engines' threads
    return Guarded(vlmNumericSetterError, L"Bad numeric property id:", id, [&]() -> int32_t {
        double value = 0.0;
        if (!Contains(numerics->get_Ids(), id) || numerics->get_Value(id, value) != vlmSuccess) {
            LogAdd(lmtError, wfmt(L"Bad numeric property id: %d", id));
            return vlmNumericSetterError;
        }
        out = value;
        return vlmSuccess;
    });
}

// Strings follow the same pattern as options: id-list check, then set_Value, any failure
// vlmSetterError.
int32_t CModel_CAT::TrySetString(int32_t id, const std::wstring& value) {
    auto strings = m_CurrentScenario->get_Strings();
    return Guarded(vlmSetterError, L"Bad string id:", id, [&]() -> int32_t {
        if (!Contains(strings->get_Ids(), id)) {
            LogAdd(lmtError, wfmt(L"Bad string id: %d", id));
            return vlmSetterError;
        }
        return strings->set_Value(id, value) == vlmSuccess ? vlmSuccess : vlmSetterError;
    });
}

int32_t CModel_CAT::TryGetString(int32_t id, std::wstring& out) {
    const auto& strings = m_CurrentScenario->get_Strings();  // no copy: shared by the engines' threads
    return Guarded(vlmSetterError, L"Bad string id:", id, [&]() -> int32_t {
        std::wstring value;
        if (!Contains(strings->get_Ids(), id) || strings->get_Value(id, value) != vlmSuccess) {
            LogAdd(lmtError, wfmt(L"Bad string id: %d", id));
            return vlmSetterError;
        }
        out = value;
        return vlmSuccess;
    });
}

// ---- plain forms -----------------------------------------------------------

void CModel_CAT::set_MetricSelected(int32_t id, bool on) {
    // The plain forms run the Try form, which has already logged, and then throw through Require
    // on any failure.
    Require(TrySetMetricSelected(id, on), L"set_MetricSelected", id);
}

void CModel_CAT::set_Option(int32_t id, bool value) { Require(TrySetOption(id, value), L"set_Option", id); }

void CModel_CAT::set_NumericInt(int32_t id, int32_t value) {
    Require(TrySetNumericInt(id, value), L"set_NumericInt", id);
}

void CModel_CAT::set_Numeric(int32_t id, double value) { Require(TrySetNumeric(id, value), L"set_Numeric", id); }

void CModel_CAT::set_String(int32_t id, const std::wstring& value) {
    Require(TrySetString(id, value), L"set_String", id);
}

// The second argument is ignored; the value is the first-source selection in the current scenario.
bool CModel_CAT::get_MetricSelected(int32_t id, int32_t) {
    bool value = false;
    Require(TryGetMetricSelected(id, value), L"get_MetricSelected", id);
    return value;
}

// The only plain getter without Require: an unknown or failing option is logged and read as false
// instead of throwing.
bool CModel_CAT::get_Option(int32_t id, int32_t) {
    bool value = false;
    TryGetOption(id, value);
    return value;
}

int32_t CModel_CAT::get_NumericInt(int32_t id, int32_t) {
    int32_t value = 0;
    Require(TryGetNumericInt(id, value), L"get_NumericInt", id);
    return value;
}

double CModel_CAT::get_Numeric(int32_t id, int32_t) {
    double value = 0.0;
    Require(TryGetNumeric(id, value), L"get_Numeric", id);
    return value;
}

std::wstring CModel_CAT::get_String(int32_t id) {
    std::wstring value;
    Require(TryGetString(id, value), L"get_String", id);
    return value;
}

// ---- metric groups ---------------------------------------------------------

bool CModel_CAT::AnySelected(const std::vector<int32_t>& ids) {
    // Stops at the first selected id; an id that is not a catalogue id makes get_MetricSelected
    // throw.
    for (int32_t id : ids)
        if (get_MetricSelected(id)) return true;
    return false;
}

// The flags choose which levels are read, and || stops at the first selected metric. Example:
// HasSimiMetrics(false, true, false) reads only 10198 .. 10203. All checks go through
// get_MetricSelected, so they see the first-source selection and throw on an invalid id.
static bool AnyOfGroup(CModel_CAT& model, const MetricGroup& g, bool p, bool c, bool l) {
    auto any = [&model](const std::vector<int32_t>& ids) {
        for (int32_t id : ids)
            if (model.get_MetricSelected(id)) return true;
        return false;
    };
    return (p && any(g.patch)) || (c && any(g.cls)) || (l && any(g.land));
}

bool CModel_CAT::HasEnnMetrics() { return AnyOfGroup(*this, EnnGroup(), true, true, true); }
bool CModel_CAT::HasProxMetrics() { return AnyOfGroup(*this, ProxGroup(), true, true, true); }
bool CModel_CAT::HasGyrateMetrics() { return AnyOfGroup(*this, GyrateGroup(), true, true, true); }

bool CModel_CAT::HasSimiMetrics(bool patch, bool cls, bool landscape) {
    return AnyOfGroup(*this, SimiGroup(), patch, cls, landscape);
}

bool CModel_CAT::HasEdgeContrastMetrics(bool patch, bool cls, bool landscape) {
    return AnyOfGroup(*this, EconGroup(), patch, cls, landscape);
}

bool CModel_CAT::HasCoreMetrics(bool patch, bool cls, bool landscape) {
    return AnyOfGroup(*this, CoreGroup(), patch, cls, landscape);
}

// Level 1 cell, 2 patch, 3 class, 4 landscape; counted in the current scenario only.
int32_t CModel_CAT::CountSelectedMetrics(int32_t level, bool first_source_only) {
    return m_CurrentScenario->get_Metrics()->get_SelectedCount(level, first_source_only);
}

// Unlike get_MetricSelected it does not throw for a catalogue index or an empty slot: is_ValidID
// is false and && skips is_Selected, which requires an entry.
bool CModel_CAT::is_MetricSelected(int32_t id) {
    auto metrics = m_CurrentScenario->get_Metrics();
    return metrics->is_ValidID(id) && metrics->is_Selected(id);
}

bool CModel_CAT::is_MetricUserSelected(int32_t id) {
    auto metrics = m_CurrentScenario->get_Metrics();
    return metrics->is_ValidID(id) && metrics->is_SelectedFirst(id);
}

// ---- layer, batch, tables --------------------------------------------------

int32_t CModel_CAT::set_LandscapeLayer(std::shared_ptr<ILayer_INT32> layer, bool rebuild) {
    // The layer is stored even when it is null. Tables are rebuilt only when rebuild is set and a
    // layer is given; one factory then serves every scenario. Files listed by
    // GetUnneededTableFiles are passed by name, and string 60005 is read with get_String, which
    // throws if unknown. Errors surface as exceptions, since the return is always vlmSuccess.
    m_LandscapeLayer = layer;
    if (rebuild && layer) {
        std::vector<std::wstring> unneeded;
        for (const auto& file : GetUnneededTableFiles(*this)) unneeded.push_back(file.second);
        auto factory = CreateTableFactory(layer, get_String(60005), false, unneeded);
        for (auto& scenario : m_Scenarios) scenario->get_Tables()->Rebuild(factory);
    }
    return vlmSuccess;
}

int32_t CModel_CAT::get_LandscapeLayer(std::shared_ptr<ILayer_INT32>& out) {
    // out is empty when no layer has been set or after ClearLandscapeLayer.
    out = m_LandscapeLayer;
    return vlmSuccess;
}

std::shared_ptr<IGrd_Batch> CModel_CAT::get_InputBatch() {
    // Created on first request; later calls return the same batch.
    if (!m_InputBatch) m_InputBatch = CreateGrdBatch();
    return m_InputBatch;
}

// The argument is ignored; the table comes from the current scenario and may be null.
std::shared_ptr<ITable_SquareVLM> CModel_CAT::get_EdgeDepthTable(int32_t) {
    auto tables = m_CurrentScenario->get_Tables();
    return ShareTable(tables, tables->get_EdgeDepth());
}

int32_t CModel_CAT::set_EdgeDepthMode(int32_t mode) {
    // Any status other than vlmSuccess from the table set becomes vlmFailure.
    return m_CurrentScenario->get_Tables()->SelectEdgeDepth(mode) == vlmSuccess ? vlmSuccess : vlmFailure;
}

std::shared_ptr<ITable_SquareVLM> CModel_CAT::get_EdgeContrastTable() {
    auto tables = m_CurrentScenario->get_Tables();
    return ShareTable(tables, tables->get_EdgeContrast());
}

std::shared_ptr<ITable_SquareVLM> CModel_CAT::get_SimilarityTable() {
    auto tables = m_CurrentScenario->get_Tables();
    return ShareTable(tables, tables->get_Similarity());
}

std::shared_ptr<ITable_SquareVLM> CModel_CAT::get_ResistanceTable() {
    auto tables = m_CurrentScenario->get_Tables();
    return ShareTable(tables, tables->get_Resistance());
}

std::shared_ptr<ITable_ClassDescriptors> CModel_CAT::get_ClassDescriptors() {
    return m_CurrentScenario->get_Tables()->get_ClassDescriptors();
}

// Both always fail without side effects.
int32_t CModel_CAT::ReservedA(const std::wstring&) { return vlmFailure; }
int32_t CModel_CAT::ReservedB() { return vlmFailure; }

// ---- ranges ----------------------------------------------------------------

int32_t CModel_CAT::get_NumericRangeInt(int32_t id, int32_t& min, int32_t& max) {
    auto numerics = m_CurrentScenario->get_Numerics();
    // No id-list check: the store decides, and anything it throws is logged and becomes
    // vlmFailure. min and max are set only by the store.
    return Guarded(vlmFailure, L"Bad numeric property id:", id, [&]() -> int32_t {
        return numerics->get_RangeInt(id, min, max) == vlmSuccess ? vlmSuccess : vlmFailure;
    });
}

int32_t CModel_CAT::get_NumericRange(int32_t id, double& min, double& max) {
    auto numerics = m_CurrentScenario->get_Numerics();
    return Guarded(vlmFailure, L"Bad numeric property id:", id, [&]() -> int32_t {
        return numerics->get_Range(id, min, max) == vlmSuccess ? vlmSuccess : vlmFailure;
    });
}

// The return code says whether the check could run; the answer itself is in inside, which the
// store writes.
int32_t CModel_CAT::ValidateNumericInt(int32_t id, const int32_t& value, bool& inside) {
    auto numerics = m_CurrentScenario->get_Numerics();
    return Guarded(vlmFailure, L"Bad numeric property id:", id, [&]() -> int32_t {
        return numerics->is_InRangeInt(id, value, inside) == vlmSuccess ? vlmSuccess : vlmFailure;
    });
}

int32_t CModel_CAT::ValidateNumeric(int32_t id, const double& value, bool& inside) {
    auto numerics = m_CurrentScenario->get_Numerics();
    return Guarded(vlmFailure, L"Bad numeric property id:", id, [&]() -> int32_t {
        return numerics->is_InRange(id, value, inside) == vlmSuccess ? vlmSuccess : vlmFailure;
    });
}

// ---- scenarios -------------------------------------------------------------

void CModel_CAT::SelectScenarioByName(const std::wstring& name) {
    // Keeps scanning after a match, so with duplicate names the last one becomes current and each
    // match notifies. An unknown name changes nothing.
    for (size_t i = 0; i < m_Scenarios.size(); ++i)
        if (m_Scenarios[i]->get_Name() == name) SelectScenario(static_cast<int32_t>(i));
}

void CModel_CAT::SelectScenario(int32_t index) {
    // An index out of range is ignored without logging or notifying.
    if (index < 0 || static_cast<size_t>(index) >= m_Scenarios.size()) return;
    const auto& chosen = m_Scenarios[static_cast<size_t>(index)];
    // Scenarios are compared as pointers, so reselecting the current one notifies with false.
    Notify(m_CurrentScenario != chosen);
    m_CurrentScenario = chosen;
}

}  // namespace vlm
