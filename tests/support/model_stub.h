// A configurable stand-in for the categorical model, for tests of the parts
// that read a model (scanner, landscape, analyst, engines, drivers).
//
// Every parameter is a plain public member with the defaults of a new model:
// numerics (NEIGHBORHOOD_RULE 8, ANALYSIS_TYPE 1, search radius, edge depth,
// threshold and class limit -1, kernel sizes, tile size and sample counts 100,
// border percentages 0), options 50003-50046 off, strings 60001-60009 empty,
// nothing selected, no tables, no batch, no landscape layer.
//
//   auto model = std::make_shared<vlmtest::ModelStub>();
//   model->numerics[30010] = 4;
//   model->Select(10004);                  // pAREA, first source
//   model->options[50020] = true;          // DO_NSTD_PATCH_LEVEL_STATS
//   model->edge_depth = my_table;          // tables are shared pointers
//   std::shared_ptr<vlm::IModel_CAT> as_model = model;
//
// Unknown ids: the Try-forms return 3/4/5, the plain forms throw
// vlm_exception("err_code == vlmSuccess"), get_Option answers false.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "vlm_core/model_cat.h"
#include "vlm_core/vlm_defs.h"
#include "vlm_core/vlm_exception.h"

namespace vlmtest {

// Answers every call from its public members, so a test changes a member and the next call sees
// it. The Try-forms report an unknown id as an error code, the plain forms pass that code to
// Require and throw, and the Has-forms and CountSelectedMetrics read the selection sets.
class ModelStub : public vlm::IModelRuntime_CAT {
public:
    // ---- configuration (public on purpose) ----
    std::wstring name = L"default";
    std::wstring description;
    int32_t modified = 0;
    int32_t model_type_code = 1;
    bool state_flag = false;

    // The keys decide which numeric ids exist: TrySetNumeric changes only ids already present and
    // never adds one. To give a test another numeric id, assign numerics[id] directly.
    std::map<int32_t, double> numerics = DefaultNumerics();
    // Only 50003-50046 exist at first; TrySetOption fails for any other id until a test adds it to
    // this map.
    std::map<int32_t, bool> options = DefaultOptions();
    std::map<int32_t, std::wstring> strings = DefaultStrings();

    // Metric ids selected through the first source (the one set_MetricSelected
    // sets) and through the second source.
    std::set<int32_t> selected;
    // Only direct assignment fills this set; Select and the metric setters change selected alone.
    // It counts for is_MetricSelected and for CountSelectedMetrics with first_only false, never
    // for the Has-forms.
    std::set<int32_t> selected_second;
    // Level of a metric id; when absent, the catalogue's layout decides.
    std::map<int32_t, int32_t> metric_levels;
    std::map<int32_t, std::wstring> acronyms;

    std::shared_ptr<vlm::ITable_SquareVLM> edge_depth;
    std::shared_ptr<vlm::ITable_SquareVLM> edge_contrast;
    std::shared_ptr<vlm::ITable_SquareVLM> similarity;
    std::shared_ptr<vlm::ITable_SquareVLM> resistance;
    std::shared_ptr<vlm::ITable_ClassDescriptors> class_descriptors;
    std::map<int32_t, std::wstring> class_names;

    std::shared_ptr<vlm::IGrd_Batch> input_batch;
    std::shared_ptr<vlm::ILayer_INT32> landscape_layer;
    std::vector<std::shared_ptr<vlm::IScenario>> scenarios;

    // Answers of the two checks; the stub counts the calls.
    bool consistency_result = true;
    bool run_requirements_result = true;
    int consistency_calls = 0;
    int run_requirements_calls = 0;
    int clear_landscape_calls = 0;

    // ---- helpers ----
    void Select(int32_t id, bool on = true) {
        if (on)
            selected.insert(id);
        else
            selected.erase(id);
    }

    // Level of a metric id by the catalogue's layout (index = id - 10000):
    // 1-98 patch, 99-232 class, 233-373 landscape, 374 class (cAI),
    // 375 landscape (lAI), 376 class (cNLSI), 377-378 cell.
    int32_t LevelOf(int32_t id) const {
        auto it = metric_levels.find(id);
        if (it != metric_levels.end()) return it->second;
        int32_t idx = id - 10000;
        if (idx >= 1 && idx <= 98) return vlm::mlPatch;
        if (idx >= 99 && idx <= 232) return vlm::mlClass;
        if (idx >= 233 && idx <= 373) return vlm::mlLandscape;
        if (idx == 374 || idx == 376) return vlm::mlClass;
        if (idx == 375) return vlm::mlLandscape;
        if (idx == 377 || idx == 378) return vlm::mlCell;
        return 0;
    }

    // Covers 30000, 30003, 30005, 30006, 30009 and every id from 30010 to 30039. So 30001, 30002,
    // 30004, 30007 and 30008 fail with vlmNumericSetterError, and their plain forms throw.
    static std::map<int32_t, double> DefaultNumerics() {
        std::map<int32_t, double> n;
        n[30000] = 0;
        n[30003] = -1;
        n[30005] = -1;
        n[30006] = -1;
        n[30009] = -1;
        n[30010] = 8;
        n[30011] = 0;
        n[30012] = 100;
        n[30013] = 100;
        n[30014] = 100;
        n[30015] = 1;
        for (int32_t id : {30016, 30017, 30018, 30039}) n[id] = 0;
        n[30019] = 100;
        for (int32_t id : {30020, 30035, 30036, 30037, 30038}) n[id] = 0;
        for (int32_t id = 30021; id <= 30029; ++id) n[id] = 100;
        n[30030] = 100;
        n[30031] = 100;
        for (int32_t id : {30032, 30033, 30034}) n[id] = 100;
        return n;
    }
    static std::map<int32_t, bool> DefaultOptions() {
        std::map<int32_t, bool> o;
        for (int32_t id = 50003; id <= 50046; ++id) o[id] = false;
        return o;
    }
    static std::map<int32_t, std::wstring> DefaultStrings() {
        std::map<int32_t, std::wstring> s;
        for (int32_t id = 60001; id <= 60009; ++id) s[id] = std::wstring();
        return s;
    }

    // ---- vlm::IModel_CAT ----
    int32_t get_Modified() const override { return modified; }
    std::wstring get_Name() const override { return name; }
    std::wstring get_ModelVersion() const override { return L"4.2"; }
    std::wstring get_Description() const override { return description; }
    bool CheckConsistency() override {
        ++consistency_calls;
        return consistency_result;
    }
    // Stores the layer even when the preset answer is false, so a test can see what a failed check
    // was given.
    bool CheckRunRequirements(std::shared_ptr<vlm::ILayer_INT32> layer) override {
        ++run_requirements_calls;
        landscape_layer = layer;
        return run_requirements_result;
    }
    void ClearLandscapeLayer() override {
        ++clear_landscape_calls;
        landscape_layer.reset();
    }
    void set_Modified(int32_t v) override { modified = v; }
    void set_Name(const std::wstring& v) override { name = v; }
    void set_Description(const std::wstring& v) override { description = v; }
    int32_t get_ModelTypeCode() const override { return model_type_code; }
    // Reads through get_NumericInt, so it throws when 30015 was erased and truncates a fractional
    // value.
    int32_t get_AnalysisType() override { return get_NumericInt(30015); }
    void set_AnalysisType(int32_t t) override { numerics[30015] = t; }
    // Returns whether the flag changed: setting true on a true flag returns false.
    bool set_StateFlag(bool f) override {
        bool changed = f != state_flag;
        state_flag = f;
        return changed;
    }
    bool get_StateFlag() const override { return state_flag; }
    std::map<int32_t, std::wstring> get_ClassNames() override { return class_names; }
    // The level argument is ignored; every call returns the same map.
    std::map<int32_t, std::wstring> get_MetricAcronyms(int32_t = 0) override { return acronyms; }

    int32_t TrySetMetricSelected(int32_t id, bool on) override {
        if (!IsMetricId(id)) return vlm::vlmBadMetricId;
        Select(id, on);
        return vlm::vlmSuccess;
    }
    int32_t TrySetOption(int32_t id, bool v) override {
        auto it = options.find(id);
        if (it == options.end()) return vlm::vlmSetterError;
        it->second = v;
        return vlm::vlmSuccess;
    }
    // Integer and double ids share the numerics map, so an int set here reads back from
    // get_Numeric as a double.
    int32_t TrySetNumericInt(int32_t id, int32_t v) override { return TrySetNumeric(id, v); }
    int32_t TrySetNumeric(int32_t id, double v) override {
        auto it = numerics.find(id);
        if (it == numerics.end()) return vlm::vlmNumericSetterError;
        it->second = v;
        return vlm::vlmSuccess;
    }
    int32_t TrySetString(int32_t id, const std::wstring& v) override {
        auto it = strings.find(id);
        if (it == strings.end()) return vlm::vlmSetterError;
        it->second = v;
        return vlm::vlmSuccess;
    }
    int32_t TryGetMetricSelected(int32_t id, bool& out) override {
        if (!IsMetricId(id)) return vlm::vlmBadMetricId;
        out = selected.count(id) != 0;
        return vlm::vlmSuccess;
    }
    int32_t TryGetOption(int32_t id, bool& out) override {
        auto it = options.find(id);
        if (it == options.end()) return vlm::vlmSetterError;
        out = it->second;
        return vlm::vlmSuccess;
    }
    // The cast truncates toward zero: 2.7 reads as 2, -1.5 as -1.
    int32_t TryGetNumericInt(int32_t id, int32_t& out) override {
        double d = 0;
        int32_t rc = TryGetNumeric(id, d);
        if (rc == vlm::vlmSuccess) out = static_cast<int32_t>(d);
        return rc;
    }
    // An unknown id gives vlmNumericSetterError here too, though this is a getter.
    int32_t TryGetNumeric(int32_t id, double& out) override {
        auto it = numerics.find(id);
        if (it == numerics.end()) return vlm::vlmNumericSetterError;
        out = it->second;
        return vlm::vlmSuccess;
    }
    int32_t TryGetString(int32_t id, std::wstring& out) override {
        auto it = strings.find(id);
        if (it == strings.end()) return vlm::vlmSetterError;
        out = it->second;
        return vlm::vlmSuccess;
    }

    // Each plain setter throws vlm_exception where its Try-form would return an error code.
    void set_MetricSelected(int32_t id, bool on) override { Require(TrySetMetricSelected(id, on)); }
    void set_Option(int32_t id, bool v) override { Require(TrySetOption(id, v)); }
    void set_NumericInt(int32_t id, int32_t v) override { Require(TrySetNumericInt(id, v)); }
    void set_Numeric(int32_t id, double v) override { Require(TrySetNumeric(id, v)); }
    void set_String(int32_t id, const std::wstring& v) override { Require(TrySetString(id, v)); }
    bool get_MetricSelected(int32_t id, int32_t = 0) override {
        bool out = false;
        Require(TryGetMetricSelected(id, out));
        return out;
    }
    // Unlike the other plain getters, the error code is dropped: an unknown option id answers
    // false instead of throwing.
    bool get_Option(int32_t id, int32_t = 0) override {
        bool out = false;
        TryGetOption(id, out);
        return out;
    }
    int32_t get_NumericInt(int32_t id, int32_t = 0) override {
        int32_t out = 0;
        Require(TryGetNumericInt(id, out));
        return out;
    }
    double get_Numeric(int32_t id, int32_t = 0) override {
        double out = 0;
        Require(TryGetNumeric(id, out));
        return out;
    }
    std::wstring get_String(int32_t id) override {
        std::wstring out;
        Require(TryGetString(id, out));
        return out;
    }

    // Ennaearest, proximity and gyrate checks cover all three levels. Like the others, they look
    // only at the first-source set.
    bool HasEnnMetrics() override { return AnyOf(EnnGroup(), true, true, true); }
    bool HasProxMetrics() override { return AnyOf(ProxGroup(), true, true, true); }
    bool HasGyrateMetrics() override { return AnyOf(GyrateGroup(), true, true, true); }
    bool HasSimiMetrics(bool p, bool c, bool l) override { return AnyOf(SimiGroup(), p, c, l); }
    bool HasEdgeContrastMetrics(bool p, bool c, bool l) override { return AnyOf(EconGroup(), p, c, l); }
    bool HasCoreMetrics(bool p, bool c, bool l) override { return AnyOf(CoreGroup(), p, c, l); }
    // The union counts an id in both sets once. Example: selected {10001}, selected_second {10001,
    // 10150}: patch level gives 1, and class level gives 1 with first_only false and 0 with it
    // true.
    int32_t CountSelectedMetrics(int32_t level, bool first_only) override {
        int32_t n = 0;
        std::set<int32_t> all = selected;
        if (!first_only) all.insert(selected_second.begin(), selected_second.end());
        for (int32_t id : all)
            if (LevelOf(id) == level) ++n;
        return n;
    }

    // The second argument is ignored and the call always succeeds.
    int32_t set_LandscapeLayer(std::shared_ptr<vlm::ILayer_INT32> layer, bool) override {
        landscape_layer = layer;
        return vlm::vlmSuccess;
    }
    int32_t get_LandscapeLayer(std::shared_ptr<vlm::ILayer_INT32>& out) override {
        out = landscape_layer;
        return vlm::vlmSuccess;
    }
    std::shared_ptr<vlm::IGrd_Batch> get_InputBatch() override { return input_batch; }

    std::shared_ptr<vlm::ITable_SquareVLM> get_EdgeDepthTable(int32_t = 0) override { return edge_depth; }
    // Only checks the mode, 1 and 2 succeed, and stores nothing, so later reads do not change.
    int32_t set_EdgeDepthMode(int32_t mode) override {
        return (mode == 1 || mode == 2) ? vlm::vlmSuccess : vlm::vlmFailure;
    }
    std::shared_ptr<vlm::ITable_SquareVLM> get_EdgeContrastTable() override { return edge_contrast; }
    std::shared_ptr<vlm::ITable_SquareVLM> get_SimilarityTable() override { return similarity; }
    std::shared_ptr<vlm::ITable_SquareVLM> get_ResistanceTable() override { return resistance; }
    std::shared_ptr<vlm::ITable_ClassDescriptors> get_ClassDescriptors() override { return class_descriptors; }

    // These and the range and validation calls below always fail and leave their out-arguments
    // unchanged.
    int32_t ReservedA(const std::wstring&) override { return vlm::vlmFailure; }
    int32_t ReservedB() override { return vlm::vlmFailure; }

    int32_t get_NumericRangeInt(int32_t, int32_t&, int32_t&) override { return vlm::vlmFailure; }
    int32_t get_NumericRange(int32_t, double&, double&) override { return vlm::vlmFailure; }
    int32_t ValidateNumericInt(int32_t, const int32_t&, bool&) override { return vlm::vlmFailure; }
    int32_t ValidateNumeric(int32_t, const double&, bool&) override { return vlm::vlmFailure; }

    // The selectors below do nothing, so the current scenario is always the first in the list, or
    // null for an empty list.
    std::shared_ptr<vlm::IScenario> get_CurrentScenario() override {
        return scenarios.empty() ? nullptr : scenarios.front();
    }
    std::vector<std::shared_ptr<vlm::IScenario>> get_Scenarios() override { return scenarios; }
    void SelectScenarioByName(const std::wstring&) override {}
    void SelectScenario(int32_t) override {}
    bool get_ExtraFlag() const override { return false; }

    // ---- vlm::IModelRuntime_CAT ----
    bool is_MetricSelected(int32_t id) override {
        return selected.count(id) != 0 || selected_second.count(id) != 0;
    }
    bool is_MetricUserSelected(int32_t id) override { return selected.count(id) != 0; }

private:
    struct Group {
        std::vector<int32_t> patch, cls, land;
    };
    // Example: Six(10204) gives 10204 to 10209.
    static std::vector<int32_t> Six(int32_t first) {
        return {first, first + 1, first + 2, first + 3, first + 4, first + 5};
    }
    static std::vector<int32_t> Join(std::vector<int32_t> a, const std::vector<int32_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
    static Group EnnGroup() { return {{10084}, Six(10204), Six(10336)}; }
    static Group ProxGroup() { return {{10074}, Six(10192), Six(10324)}; }
    static Group GyrateGroup() { return {{10014}, Six(10115), Six(10247)}; }
    static Group SimiGroup() { return {{10079}, Six(10198), Six(10330)}; }
    // Class part: 10216, 10217, then 10218 to 10223; landscape part likewise from 10348.
    static Group EconGroup() {
        return {{10094}, Join({10216, 10217}, Six(10218)), Join({10348, 10349}, Six(10350))};
    }
    static Group CoreGroup() {
        return {{10049, 10054, 10059},
                Join(Join(Join(Six(10162), Six(10168)), Six(10174)), {10158, 10160, 10161, 10159}),
                Join(Join(Join(Six(10294), Six(10300)), Six(10306)), {10290, 10292, 10293})};
    }
    // A level whose flag is false is skipped, and the first selected id found ends the search.
    bool AnyOf(const Group& g, bool p, bool c, bool l) const {
        auto any = [this](const std::vector<int32_t>& ids) {
            for (int32_t id : ids)
                if (selected.count(id)) return true;
            return false;
        };
        return (p && any(g.patch)) || (c && any(g.cls)) || (l && any(g.land));
    }
    // Both the range and a nonzero level are needed, so a metric_levels entry can reject an id but
    // cannot admit one outside 10001-10378.
    bool IsMetricId(int32_t id) const { return id >= 10001 && id <= 10378 && LevelOf(id) != 0; }
    // Any code but vlmSuccess throws, so a plain form that returns has succeeded.
    static void Require(int32_t rc) {
        if (rc != vlm::vlmSuccess) throw vlm_exception(L"err_code == vlmSuccess", L"");
    }
};

}  // namespace vlmtest
