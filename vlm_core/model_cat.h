// The categorical model: everything one analysis needs (parameters and
// metric selection of its scenarios, the input batch, the tables and the
// landscape layer being analysed), and the checks that tell whether it runs.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vlm_defs.h"

namespace vlm {

class IScenario;
class IGrd_Batch;
class ILayer_INT32;
class ITable_SquareVLM;
class ITable_ClassDescriptors;

// The categorical model. Parameter ids: metrics 10001-10378, numerics
// 30000-30039, options 50003-50046, strings 60001-60009.
//
// Parameter access comes in pairs. The Try-forms return a status code
// (vlmSuccess, 3 bad metric id, 4 option or string, 5 numeric) and never
// throw: an unknown id gets a log line and the failure code. The plain forms
// are for ids the caller knows to be valid; a failure there is a programming
// error and raises vlm_exception("err_code == vlmSuccess").
class IModel_CAT {
public:
    virtual int32_t get_Modified() const = 0;
    virtual std::wstring get_Name() const = 0;
    virtual std::wstring get_ModelVersion() const = 0;  // "4.2"
    virtual std::wstring get_Description() const = 0;

    // Run once before a run starts; logs every problem found.
    virtual bool CheckConsistency() = 0;
    // Run once per loaded input layer; makes it the landscape layer, rebuilds
    // the tables for it and recodes its background classes.
    virtual bool CheckRunRequirements(std::shared_ptr<ILayer_INT32> layer) = 0;
    virtual void ClearLandscapeLayer() = 0;
    // Lets go of the tables rebuilt for the landscape layer, before the layer
    // is set again (a layer analysed again on fewer threads).
    virtual void ReleaseLayerTables() {}

    // These three notify the change tracker (changed or not) before storing.
    virtual void set_Modified(int32_t value) = 0;
    virtual void set_Name(const std::wstring& name) = 0;
    virtual void set_Description(const std::wstring& text) = 0;

    virtual int32_t get_ModelTypeCode() const = 0;
    // The numeric ANALYSIS_TYPE (30015); refreshes the cached type.
    virtual int32_t get_AnalysisType() = 0;
    virtual void set_AnalysisType(int32_t type) = 0;
    // Returns whether the flag changed; sends no notice.
    virtual bool set_StateFlag(bool flag) = 0;
    virtual bool get_StateFlag() const = 0;

    // Class index -> class name of the current class-descriptor table.
    virtual std::map<int32_t, std::wstring> get_ClassNames() = 0;
    // Metric id -> acronym; the argument is not used.
    virtual std::map<int32_t, std::wstring> get_MetricAcronyms(int32_t unused = 0) = 0;

    virtual int32_t TrySetMetricSelected(int32_t id, bool on) = 0;
    virtual int32_t TrySetOption(int32_t id, bool value) = 0;
    virtual int32_t TrySetNumericInt(int32_t id, int32_t value) = 0;
    virtual int32_t TrySetNumeric(int32_t id, double value) = 0;
    virtual int32_t TrySetString(int32_t id, const std::wstring& value) = 0;
    virtual int32_t TryGetMetricSelected(int32_t id, bool& out) = 0;
    virtual int32_t TryGetOption(int32_t id, bool& out) = 0;
    virtual int32_t TryGetNumericInt(int32_t id, int32_t& out) = 0;
    virtual int32_t TryGetNumeric(int32_t id, double& out) = 0;
    virtual int32_t TryGetString(int32_t id, std::wstring& out) = 0;

    virtual void set_MetricSelected(int32_t id, bool on) = 0;
    virtual void set_Option(int32_t id, bool value) = 0;
    virtual void set_NumericInt(int32_t id, int32_t value) = 0;
    virtual void set_Numeric(int32_t id, double value) = 0;
    virtual void set_String(int32_t id, const std::wstring& value) = 0;
    // Selected through the first selection source; the level is not used.
    virtual bool get_MetricSelected(int32_t id, int32_t level = 0) = 0;
    // False for an unknown id (the only plain getter that checks nothing).
    virtual bool get_Option(int32_t id, int32_t level = 0) = 0;
    virtual int32_t get_NumericInt(int32_t id, int32_t unused = 0) = 0;
    virtual double get_Numeric(int32_t id, int32_t unused = 0) = 0;
    virtual std::wstring get_String(int32_t id) = 0;

    // Metric groups. The three without flags look at every level.
    virtual bool HasEnnMetrics() = 0;
    virtual bool HasProxMetrics() = 0;
    virtual bool HasGyrateMetrics() = 0;
    virtual bool HasSimiMetrics(bool patch, bool cls, bool landscape) = 0;
    virtual bool HasEdgeContrastMetrics(bool patch, bool cls, bool landscape) = 0;
    virtual bool HasCoreMetrics(bool patch, bool cls, bool landscape) = 0;
    // Selected metrics of a level (2 patch, 3 class, 4 landscape).
    virtual int32_t CountSelectedMetrics(int32_t level, bool first_source_only) = 0;

    // Makes the layer the landscape layer; with rebuild true every scenario's
    // tables are rebuilt for it. Returns 1.
    virtual int32_t set_LandscapeLayer(std::shared_ptr<ILayer_INT32> layer, bool rebuild) = 0;
    virtual int32_t get_LandscapeLayer(std::shared_ptr<ILayer_INT32>& out) = 0;
    // The input batch, created empty on the first request.
    virtual std::shared_ptr<IGrd_Batch> get_InputBatch() = 0;

    // Tables of the current scenario; empty when not loaded. The table set
    // owns them: a pointer stays valid until the tables are rebuilt.
    virtual std::shared_ptr<ITable_SquareVLM> get_EdgeDepthTable(int32_t unused = 0) = 0;
    // 1 fixed, 2 variable -> 1; anything else -> 10.
    virtual int32_t set_EdgeDepthMode(int32_t mode) = 0;
    virtual std::shared_ptr<ITable_SquareVLM> get_EdgeContrastTable() = 0;
    virtual std::shared_ptr<ITable_SquareVLM> get_SimilarityTable() = 0;
    virtual std::shared_ptr<ITable_SquareVLM> get_ResistanceTable() = 0;
    virtual std::shared_ptr<ITable_ClassDescriptors> get_ClassDescriptors() = 0;

    virtual int32_t ReservedA(const std::wstring& text) = 0;  // 10
    virtual int32_t ReservedB() = 0;                          // 10

    // 1, or 10 for id 30000 or an id outside the numeric table.
    virtual int32_t get_NumericRangeInt(int32_t id, int32_t& min, int32_t& max) = 0;
    virtual int32_t get_NumericRange(int32_t id, double& min, double& max) = 0;
    virtual int32_t ValidateNumericInt(int32_t id, const int32_t& value, bool& inside) = 0;
    virtual int32_t ValidateNumeric(int32_t id, const double& value, bool& inside) = 0;

    virtual std::shared_ptr<IScenario> get_CurrentScenario() = 0;
    virtual std::vector<std::shared_ptr<IScenario>> get_Scenarios() = 0;
    virtual void SelectScenarioByName(const std::wstring& name) = 0;
    virtual void SelectScenario(int32_t index) = 0;
    virtual bool get_ExtraFlag() const = 0;

    virtual ~IModel_CAT() = default;
};

// The model with the two run-time selection queries.
class IModelRuntime_CAT : public IModel_CAT {
public:
    // Selected through either selection source.
    virtual bool is_MetricSelected(int32_t id) = 0;
    // Selected through the first source (the one TrySetMetricSelected sets).
    virtual bool is_MetricUserSelected(int32_t id) = 0;
};

// The categorical model. Every parameter operation goes to the current
// scenario's stores; the model keeps no parameter values of its own.
class CModel_CAT : public IModelRuntime_CAT {
public:
    explicit CModel_CAT(int32_t model_type_code);
    ~CModel_CAT() override;

    int32_t get_Modified() const override { return m_Modified; }
    std::wstring get_Name() const override { return m_Name; }
    std::wstring get_ModelVersion() const override;
    std::wstring get_Description() const override { return m_Description; }
    bool CheckConsistency() override;
    bool CheckRunRequirements(std::shared_ptr<ILayer_INT32> layer) override;
    void ClearLandscapeLayer() override;
    void ReleaseLayerTables() override;
    void set_Modified(int32_t value) override;
    void set_Name(const std::wstring& name) override;
    void set_Description(const std::wstring& text) override;
    int32_t get_ModelTypeCode() const override { return m_ModelTypeCode; }
    int32_t get_AnalysisType() override;
    void set_AnalysisType(int32_t type) override;
    bool set_StateFlag(bool flag) override;
    bool get_StateFlag() const override { return m_StateFlag; }
    std::map<int32_t, std::wstring> get_ClassNames() override;
    std::map<int32_t, std::wstring> get_MetricAcronyms(int32_t unused = 0) override;

    int32_t TrySetMetricSelected(int32_t id, bool on) override;
    int32_t TrySetOption(int32_t id, bool value) override;
    int32_t TrySetNumericInt(int32_t id, int32_t value) override;
    int32_t TrySetNumeric(int32_t id, double value) override;
    int32_t TrySetString(int32_t id, const std::wstring& value) override;
    int32_t TryGetMetricSelected(int32_t id, bool& out) override;
    int32_t TryGetOption(int32_t id, bool& out) override;
    int32_t TryGetNumericInt(int32_t id, int32_t& out) override;
    int32_t TryGetNumeric(int32_t id, double& out) override;
    int32_t TryGetString(int32_t id, std::wstring& out) override;

    void set_MetricSelected(int32_t id, bool on) override;
    void set_Option(int32_t id, bool value) override;
    void set_NumericInt(int32_t id, int32_t value) override;
    void set_Numeric(int32_t id, double value) override;
    void set_String(int32_t id, const std::wstring& value) override;
    bool get_MetricSelected(int32_t id, int32_t level = 0) override;
    bool get_Option(int32_t id, int32_t level = 0) override;
    int32_t get_NumericInt(int32_t id, int32_t unused = 0) override;
    double get_Numeric(int32_t id, int32_t unused = 0) override;
    std::wstring get_String(int32_t id) override;

    bool HasEnnMetrics() override;
    bool HasProxMetrics() override;
    bool HasGyrateMetrics() override;
    bool HasSimiMetrics(bool patch, bool cls, bool landscape) override;
    bool HasEdgeContrastMetrics(bool patch, bool cls, bool landscape) override;
    bool HasCoreMetrics(bool patch, bool cls, bool landscape) override;
    int32_t CountSelectedMetrics(int32_t level, bool first_source_only) override;

    int32_t set_LandscapeLayer(std::shared_ptr<ILayer_INT32> layer, bool rebuild) override;
    int32_t get_LandscapeLayer(std::shared_ptr<ILayer_INT32>& out) override;
    std::shared_ptr<IGrd_Batch> get_InputBatch() override;

    std::shared_ptr<ITable_SquareVLM> get_EdgeDepthTable(int32_t unused = 0) override;
    int32_t set_EdgeDepthMode(int32_t mode) override;
    std::shared_ptr<ITable_SquareVLM> get_EdgeContrastTable() override;
    std::shared_ptr<ITable_SquareVLM> get_SimilarityTable() override;
    std::shared_ptr<ITable_SquareVLM> get_ResistanceTable() override;
    std::shared_ptr<ITable_ClassDescriptors> get_ClassDescriptors() override;

    int32_t ReservedA(const std::wstring& text) override;
    int32_t ReservedB() override;

    int32_t get_NumericRangeInt(int32_t id, int32_t& min, int32_t& max) override;
    int32_t get_NumericRange(int32_t id, double& min, double& max) override;
    int32_t ValidateNumericInt(int32_t id, const int32_t& value, bool& inside) override;
    int32_t ValidateNumeric(int32_t id, const double& value, bool& inside) override;

    std::shared_ptr<IScenario> get_CurrentScenario() override { return m_CurrentScenario; }
    std::vector<std::shared_ptr<IScenario>> get_Scenarios() override { return m_Scenarios; }
    void SelectScenarioByName(const std::wstring& name) override;
    void SelectScenario(int32_t index) override;
    bool get_ExtraFlag() const override { return m_ExtraFlag; }

    bool is_MetricSelected(int32_t id) override;
    bool is_MetricUserSelected(int32_t id) override;

private:
    // Per analysis type consistency checks; each takes the result so far.
    bool CheckNSTD(bool result);
    bool CheckXMWA(bool result);
    bool CheckXUPT(bool result);
    bool CheckXUNI(bool result);
    bool CheckPUPP(bool result);
    bool CheckRWOV(bool result);
    bool CheckRNOV(bool result);
    // Numbers the engines divide or loop by.
    bool CheckConsistencyOfValues();
    bool CheckEngineNumbers(int32_t analysis_type, bool result);
    // Level checks of one dataset.
    bool CheckDatasetLevels();
    bool CheckDatasetLevelsMWA();

    bool LevelRule(int32_t patch_option, int32_t class_option, int32_t landscape_option);
    bool AutosaveRule();
    bool SingleLayerRule();
    bool AnySelected(const std::vector<int32_t>& ids);

    int32_t m_Modified = 0;
    std::wstring m_Name;
    std::wstring m_Description;
    bool m_ExtraFlag = false;
    bool m_StateFlag = false;
    int32_t m_ModelTypeCode;
    int32_t m_AnalysisType = 1;
    std::shared_ptr<ILayer_INT32> m_LandscapeLayer;
    std::shared_ptr<IGrd_Batch> m_InputBatch;
    std::shared_ptr<IScenario> m_CurrentScenario;
    std::vector<std::shared_ptr<IScenario>> m_Scenarios;
};

// Makes an empty model: one scenario "default" at its defaults, no input
// layers, no landscape layer. Both programs pass the model-type code 1.
std::shared_ptr<IModel_CAT> create_Model_CAT(int32_t model_type_code);

// The version texts the model knows.
const std::wstring& ModelVersionCurrent();  // "4.2"
const std::wstring& ModelVersion401();      // "4.01"

}  // namespace vlm
