// The model file (".vmd"): one categorical model in an SQLite database.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace sqlite3x {
class sqlite3_connection;
class sqlite3_reader;
}

namespace vlm {

class IModel_CAT;
class IOptions;
class INumerics;
class IStrings;
class IMetrics;
class IScenario;
class IGrd_Batch;
class ILayer_INT32;
template <typename T>
class ILayer_INFO;
class ITables;
class ITable_ClassDescriptors;
class ITable_SquareVLM;

// Access to a model file. A proxy is made for one operation and dropped.
class IDB_Proxy {
public:
    // Loads the file into the model; 1 or 10. The file is read into memory
    // through one descriptor, its header first (a file that is no database
    // is refused at once), then its pages and no more, held once; nothing
    // beside it is opened.
    virtual int32_t Open(std::shared_ptr<IModel_CAT> model, const std::wstring& path) = 0;
    // Saves the model again into the file this proxy created or loaded, by
    // the road Create takes (with make_backup the earlier file is kept as
    // "<file>.bak" first), or in place into a database handed over; 1 or 10.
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

    // ---- Data the model's own save does not hold: one landscape layer with
    // its raster rows, and a scenario's class descriptors and class-pair
    // tables. Nothing in the programs calls these; they work on the database
    // the proxy holds open (after Create or Open, or one handed over below).

    // Works on a database the caller opened (tools and tests).
    void UseConnection(std::shared_ptr<sqlite3x::sqlite3_connection> connection);
    // True when the open database holds no table, index, view or trigger.
    bool IsEmpty();
    // Replaces the model's layer rows by the layer's record (no raster rows);
    // 1, or 10 with a logged message (nothing changed).
    int32_t WriteLayersINT32(const ILayer_INT32* layer, int64_t model_id);
    // Makes the model's landscape layer from its stored record and raster
    // rows; 1, or 10 with a logged message (the model keeps its layer).
    int32_t LoadLayersINT32(IModel_CAT& model, int64_t model_id);
    // Class descriptors and the four class-pair tables of a scenario, in one
    // transaction; 1, or 10 with a logged message (the file unchanged).
    int32_t WriteScenarioDataTables(ITables& tables, int64_t scenario_id);
    // Reads them back into the scenario's tables (those the scenario has);
    // rows outside a table are logged and skipped. 1, or 10 with a message.
    int32_t LoadScenarioDataTables(ITables& tables, int64_t scenario_id);
    // The steps of the two above; they raise sqlite3x::database_error. A
    // table name must be one of the names below (any other is refused).
    void WriteClassDescriptors(const ITable_ClassDescriptors& table, int64_t scenario_id);
    void WriteSquareTable(const ITable_SquareVLM& table, const std::string& table_name, int64_t scenario_id);
    void DeleteScenarioRows(const std::string& table_name, int64_t scenario_id);
    void LoadClassDescriptors(ITable_ClassDescriptors& table, int64_t scenario_id);
    void LoadSquareTable(ITable_SquareVLM& table, const std::string& table_name, int64_t scenario_id);

    // The data tables: the class-pair tables (edge depth, edge contrast,
    // resistance, similarity) and the class descriptors.
    static const char* const kSquareTableNames[4];
    static const char* const kClassDescriptorTableName;

private:
    void EnsureDataTable(const std::string& table_name);
    // The save of the model to |path|: walked once, built in an empty file
    // (or a copy of the user's own earlier file) in a private folder beside
    // it, and put in place whole. |rebuild| drops and makes the tables anew.
    int32_t PublishModel(IModel_CAT& model, const std::wstring& path, bool rebuild, bool make_backup);
    // |logged| tells that the failure was logged already (the model's rows).
    bool BuildModelFile(IModel_CAT& model, const std::wstring& path, int fd, const std::filesystem::path& through,
                        const std::string* earlier, bool rebuild, std::wstring& error, bool& logged);
    void PublishBackup(const std::wstring& path, const std::string& bytes);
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
    std::wstring m_FilePath;         // the file created or loaded, which a later Save saves anew
    bool m_Handed = false;           // the connection was handed over and is written in place
    std::wstring m_FilePathLoading;  // the file Open is loading, for its messages
    std::shared_ptr<IOptionImporter> m_OptionImporter;
};

std::shared_ptr<IDB_Proxy> create_DB_SQLite3();

// Whether a save to |path| would go through, asked before a program writes
// files that belong with the model: the save's own test (what stands at the
// name and beside it, looked at under the model's locks, taken and dropped);
// a refusal is logged as the save itself logs it.
bool ModelSaveAllowed(const std::wstring& path);

// The layer record of a row of the layer table (columns 1 to 18 of the
// model's layer query); file names keep bytes that are not UTF-8.
std::shared_ptr<ILayer_INFO<int32_t>> ReadLayerInfoRow(sqlite3x::sqlite3_reader& r);

// The band of an io_info text "[BAND:n]"; 1 when none can be read.
int32_t ParseBandSuffix(const std::wstring& io_info);

}  // namespace vlm
