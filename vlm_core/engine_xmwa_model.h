// One moving-window worker's view of the model: the parameters that every
// window reads (metric selection, options, numerics, the metric groups, the
// tables and the analysis type) answered from copies held by the view, so
// that threads analysing windows neither contend on the model's shared
// counters nor touch the model's caches. Everything else goes to the model.
// The model must not change while a view of it is in use (a run holds it).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model_cat.h"

namespace vlm {

// The caches are plain maps and a vector filled on first read with no lock, so each view is meant
// for one thread. Copies of the view's answers are never refreshed, so a value changed in the
// model after its first read here is not seen.
class CModelViewMWA final : public IModel_CAT {
public:
    // Reads the tables once. The analysis type is given by the caller: the
    // model's own getter refreshes a cached copy, which workers must not do.
    CModelViewMWA(std::shared_ptr<IModel_CAT> model, int32_t analysis_type);
    // Releases only the view's own references: the model, the four tables and the descriptor
    // copies.
    ~CModelViewMWA() override;

    // Answered by the view (each value read from the model once).
    bool get_MetricSelected(int32_t id, int32_t level = 0) override;
    // Keyed by id alone, as are the two numeric getters below: the level or second argument of the
    // first read fixes the answer for that id.
    bool get_Option(int32_t id, int32_t level = 0) override;
    int32_t get_NumericInt(int32_t id, int32_t unused = 0) override;
    double get_Numeric(int32_t id, int32_t unused = 0) override;
    // The value the constructor was given. The model's getter is never called here.
    int32_t get_AnalysisType() override { return m_AnalysisType; }
    bool HasEnnMetrics() override;
    bool HasProxMetrics() override;
    bool HasGyrateMetrics() override;
    bool HasSimiMetrics(bool patch, bool cls, bool landscape) override;
    bool HasEdgeContrastMetrics(bool patch, bool cls, bool landscape) override;
    bool HasCoreMetrics(bool patch, bool cls, bool landscape) override;
    int32_t CountSelectedMetrics(int32_t level, bool first_source_only) override;
    // The argument is ignored: the edge-depth table read at construction is returned whatever is
    // asked.
    std::shared_ptr<ITable_SquareVLM> get_EdgeDepthTable(int32_t) override { return m_EdgeDepth; }
    std::shared_ptr<ITable_SquareVLM> get_EdgeContrastTable() override { return m_EdgeContrast; }
    std::shared_ptr<ITable_SquareVLM> get_SimilarityTable() override { return m_Similarity; }
    std::shared_ptr<ITable_SquareVLM> get_ResistanceTable() override { return m_Resistance; }
    // The worker's own descriptor copies, or null when the model had no descriptor table.
    std::shared_ptr<ITable_ClassDescriptors> get_ClassDescriptors() override { return m_ClassDescriptors; }

    // Passed to the model.
    int32_t get_Modified() const override { return m_Model->get_Modified(); }
    std::wstring get_Name() const override { return m_Model->get_Name(); }
    std::wstring get_ModelVersion() const override { return m_Model->get_ModelVersion(); }
    std::wstring get_Description() const override { return m_Model->get_Description(); }
    bool CheckConsistency() override { return m_Model->CheckConsistency(); }
    bool CheckRunRequirements(std::shared_ptr<ILayer_INT32> layer) override {
        return m_Model->CheckRunRequirements(std::move(layer));
    }
    void ClearLandscapeLayer() override { m_Model->ClearLandscapeLayer(); }
    void ReleaseLayerTables() override { m_Model->ReleaseLayerTables(); }
    void set_Modified(int32_t value) override { m_Model->set_Modified(value); }
    void set_Name(const std::wstring& name) override { m_Model->set_Name(name); }
    void set_Description(const std::wstring& text) override { m_Model->set_Description(text); }
    int32_t get_ModelTypeCode() const override { return m_Model->get_ModelTypeCode(); }
    // Changes the model only. get_AnalysisType on this view keeps returning the constructor's
    // value.
    void set_AnalysisType(int32_t type) override { m_Model->set_AnalysisType(type); }
    bool set_StateFlag(bool flag) override { return m_Model->set_StateFlag(flag); }
    bool get_StateFlag() const override { return m_Model->get_StateFlag(); }
    std::map<int32_t, std::wstring> get_ClassNames() override { return m_Model->get_ClassNames(); }
    std::map<int32_t, std::wstring> get_MetricAcronyms(int32_t unused = 0) override {
        return m_Model->get_MetricAcronyms(unused);
    }
    // These setters write to the model but leave the view's caches as they are, so an id already
    // read keeps its old answer here.
    int32_t TrySetMetricSelected(int32_t id, bool on) override { return m_Model->TrySetMetricSelected(id, on); }
    int32_t TrySetOption(int32_t id, bool value) override { return m_Model->TrySetOption(id, value); }
    int32_t TrySetNumericInt(int32_t id, int32_t value) override { return m_Model->TrySetNumericInt(id, value); }
    int32_t TrySetNumeric(int32_t id, double value) override { return m_Model->TrySetNumeric(id, value); }
    int32_t TrySetString(int32_t id, const std::wstring& value) override { return m_Model->TrySetString(id, value); }
    int32_t TryGetMetricSelected(int32_t id, bool& out) override { return m_Model->TryGetMetricSelected(id, out); }
    int32_t TryGetOption(int32_t id, bool& out) override { return m_Model->TryGetOption(id, out); }
    int32_t TryGetNumericInt(int32_t id, int32_t& out) override { return m_Model->TryGetNumericInt(id, out); }
    int32_t TryGetNumeric(int32_t id, double& out) override { return m_Model->TryGetNumeric(id, out); }
    int32_t TryGetString(int32_t id, std::wstring& out) override { return m_Model->TryGetString(id, out); }
    void set_MetricSelected(int32_t id, bool on) override { m_Model->set_MetricSelected(id, on); }
    void set_Option(int32_t id, bool value) override { m_Model->set_Option(id, value); }
    void set_NumericInt(int32_t id, int32_t value) override { m_Model->set_NumericInt(id, value); }
    void set_Numeric(int32_t id, double value) override { m_Model->set_Numeric(id, value); }
    void set_String(int32_t id, const std::wstring& value) override { m_Model->set_String(id, value); }
    std::wstring get_String(int32_t id) override { return m_Model->get_String(id); }
    int32_t set_LandscapeLayer(std::shared_ptr<ILayer_INT32> layer, bool rebuild) override {
        return m_Model->set_LandscapeLayer(std::move(layer), rebuild);
    }
    int32_t get_LandscapeLayer(std::shared_ptr<ILayer_INT32>& out) override { return m_Model->get_LandscapeLayer(out); }
    std::shared_ptr<IGrd_Batch> get_InputBatch() override { return m_Model->get_InputBatch(); }
    int32_t set_EdgeDepthMode(int32_t mode) override { return m_Model->set_EdgeDepthMode(mode); }
    int32_t ReservedA(const std::wstring& text) override { return m_Model->ReservedA(text); }
    int32_t ReservedB() override { return m_Model->ReservedB(); }
    int32_t get_NumericRangeInt(int32_t id, int32_t& min, int32_t& max) override {
        return m_Model->get_NumericRangeInt(id, min, max);
    }
    int32_t get_NumericRange(int32_t id, double& min, double& max) override {
        return m_Model->get_NumericRange(id, min, max);
    }
    int32_t ValidateNumericInt(int32_t id, const int32_t& value, bool& inside) override {
        return m_Model->ValidateNumericInt(id, value, inside);
    }
    int32_t ValidateNumeric(int32_t id, const double& value, bool& inside) override {
        return m_Model->ValidateNumeric(id, value, inside);
    }
    std::shared_ptr<IScenario> get_CurrentScenario() override { return m_Model->get_CurrentScenario(); }
    std::vector<std::shared_ptr<IScenario>> get_Scenarios() override { return m_Model->get_Scenarios(); }
    void SelectScenarioByName(const std::wstring& name) override { m_Model->SelectScenarioByName(name); }
    void SelectScenario(int32_t index) override { m_Model->SelectScenario(index); }
    bool get_ExtraFlag() const override { return m_Model->get_ExtraFlag(); }

private:
    // A group answer, keyed by the group and its three level flags.
    template <class Ask>
    bool GroupAnswer(int32_t group, bool patch, bool cls, bool landscape, Ask ask);

    // Every pass-through member dereferences this pointer, and the constructor requires it to be
    // non-null.
    std::shared_ptr<IModel_CAT> m_Model;
    // Fixed at construction; set_AnalysisType does not change it.
    int32_t m_AnalysisType;
    std::shared_ptr<ITable_SquareVLM> m_EdgeDepth;
    std::shared_ptr<ITable_SquareVLM> m_EdgeContrast;
    std::shared_ptr<ITable_SquareVLM> m_Similarity;
    std::shared_ptr<ITable_SquareVLM> m_Resistance;
    // The worker's descriptor copies from DescriptorsOfWorker, or null.
    std::shared_ptr<ITable_ClassDescriptors> m_ClassDescriptors;
    // Metric selection by id - 10000: -1 not read yet, else 0 or 1.
    std::vector<signed char> m_Selected;
    // Option, integer-numeric and numeric values by id, each filled on the first read of that id.
    std::map<int32_t, bool> m_Options;
    std::map<int32_t, int32_t> m_NumericInts;
    std::map<int32_t, double> m_Numerics;
    // Group answers keyed by group * 8 + patch * 4 + class * 2 + landscape.
    std::map<int32_t, bool> m_Groups;
    // Selected-metric counts keyed by level * 2 + first_source_only.
    std::map<int32_t, int32_t> m_Counts;
};

}  // namespace vlm
