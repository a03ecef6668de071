// The model file (".vmd"): one categorical model in an SQLite database.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace sqlite3x {
class sqlite3_connection;
}

namespace vlm {

class IModel_CAT;
class IOptions;
class INumerics;
class IStrings;
class IMetrics;
class IScenario;
class IGrd_Batch;

// Access to a model file. A proxy is made for one operation and dropped.
class IDB_Proxy {
public:
    // Loads the file into the model; 1 or 10.
    virtual int32_t Open(std::shared_ptr<IModel_CAT> model, const std::wstring& path) = 0;
    // Writes the model into the file this proxy holds open; 1 or 10.
    virtual int32_t Save(std::shared_ptr<IModel_CAT> model, bool make_backup) = 0;
    // Creates (or replaces) the model file at path with the model; 1 or 10.
    virtual int32_t Create(std::shared_ptr<IModel_CAT> model, const std::wstring& path) = 0;
    virtual ~IDB_Proxy() = default;
};

// Maps option ids and names of an older file to the current ones.
class IOptionImporter {
public:
    virtual int32_t get_Id() const = 0;
    virtual std::wstring get_Name() const = 0;
    virtual void Import(const IOptions& options, int32_t stored_id, const std::wstring& stored_name) = 0;
    virtual ~IOptionImporter() = default;
};

class COptionImporter_SAME : public IOptionImporter {
public:
    int32_t get_Id() const override { return m_Id; }
    std::wstring get_Name() const override { return m_Name; }
    void Import(const IOptions& options, int32_t stored_id, const std::wstring& stored_name) override;

private:
    int32_t m_Id = 0;
    std::wstring m_Name;
};

// Files of version "4.01": five level switches moved to new ids.
class COptionImporter_From4_01 : public IOptionImporter {
public:
    int32_t get_Id() const override { return m_Id; }
    std::wstring get_Name() const override { return m_Name; }
    void Import(const IOptions& options, int32_t stored_id, const std::wstring& stored_name) override;

private:
    int32_t m_Id = 0;
    std::wstring m_Name;
};

class CDB_SQLite3 : public IDB_Proxy {
public:
    int32_t Open(std::shared_ptr<IModel_CAT> model, const std::wstring& path) override;
    int32_t Save(std::shared_ptr<IModel_CAT> model, bool make_backup) override;
    int32_t Create(std::shared_ptr<IModel_CAT> model, const std::wstring& path) override;

private:
    void CreateSchema();
    void DropTable(const std::string& table);
    void WriteMasterProperties();
    void WriteModel(IModel_CAT& model);
    void WriteLayers(IGrd_Batch& batch, int64_t model_id);
    void WriteScenario(IScenario& scenario, int64_t model_id);
    void WriteNumerics(const INumerics& numerics, int64_t scenario_id);
    void WriteOptions(const IOptions& options, int64_t scenario_id);
    void WriteMetrics(const IMetrics& metrics, int64_t scenario_id);
    void WriteStrings(const IStrings& strings, int64_t scenario_id);

    bool HasMasterTable();
    bool IsCategoricalModel();
    bool CheckModelVersion(IModel_CAT& model);
    std::wstring get_MasterProperty(const std::wstring& property);
    int32_t LoadModel(IModel_CAT& model);
    // Refuses views, virtual tables and other objects under the names read.
    void CheckTableKinds();
    void LoadLayers(IGrd_Batch& batch, int64_t model_id);
    void LoadScenarioTables(IScenario& scenario, int64_t scenario_id);
    void LoadNumerics(INumerics& numerics, int64_t scenario_id);
    void LoadOptions(IOptions& options, int64_t scenario_id);
    void LoadMetrics(IMetrics& metrics, int64_t scenario_id);
    void LoadStrings(IStrings& strings, int64_t scenario_id);

    std::shared_ptr<sqlite3x::sqlite3_connection> m_Connection;
    std::wstring m_FilePath;
    std::wstring m_FilePathLoading;  // the file Open is loading, for its messages
    std::shared_ptr<IOptionImporter> m_OptionImporter;
};

std::shared_ptr<IDB_Proxy> create_DB_SQLite3();

// The band of an io_info text "[BAND:n]"; 1 when none can be read.
int32_t ParseBandSuffix(const std::wstring& io_info);

}  // namespace vlm
