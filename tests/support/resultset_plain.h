// The plain twin of the result values and the standard result set (tests only).
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vlm_core/result.h"
#include "vlm_core/resultsetstd.h"

namespace vlm {

// A result value printed through wide printf-style format strings.
class PlainResult : public IResult {
public:
    // Keeps the four values it is given; Format is not const, so formatting may change the object.
    PlainResult(int32_t runNumber, int32_t kind, double value, int32_t nameIndex);
    int32_t GetRunNumber() const override { return m_RunNumber; }
    int32_t GetType() const override { return m_Kind; }
    std::wstring Format(const StringDecoder& decoder, int32_t width) override;

private:
    int32_t m_RunNumber;
    int32_t m_Kind;
    double m_Value;
    int32_t m_NameIndex;
    bool m_TextMade = false;
    std::wstring m_Text;
};

IResultPtr MakePlain(int32_t runNumber, int32_t kind, double value, int32_t nameIndex);

// The standard result set as a map of maps of value objects.
class PlainResultset : public IResultsetSTD {
public:
    PlainResultset(int32_t runNumber, const std::wstring& name);

    void SetNotAvailable(int32_t classKey, int32_t patchKey, int32_t metricId) override;
    void SetInt(int32_t classKey, int32_t patchKey, int32_t metricId, int32_t index) override;
    void SetText(int32_t classKey, int32_t patchKey, int32_t metricId, const std::wstring& text) override;
    void SetDouble(int32_t classKey, int32_t patchKey, int32_t metricId, double value) override;
    void SetInt2(int32_t classKey, int32_t patchKey, int32_t metricId, int32_t value) override;
    int32_t RegisterName(const std::wstring& name) override;

    int32_t GetRunNumber() const override { return m_RunNumber; }
    std::wstring GetName() const override { return m_Name; }
    // Returns a copy of the shared pointer, so the caller shares ownership of the matrix with this
    // set.
    std::shared_ptr<IAdjMatrix> GetAdjacency() const override { return m_Adjacency; }
    // The parameter is taken by value and moved in, so a temporary passes without an extra copy;
    // the matrix held before is released here, and destroyed if this set was its last owner.
    void SetAdjacency(std::shared_ptr<IAdjMatrix> adjacency) override { m_Adjacency = std::move(adjacency); }
    bool WriteToStreams(OutputStreamSet& streams, bool writeAdjacency, bool writeHeaders) override;
    std::vector<int32_t> GetClassKeys() const override;
    std::vector<int32_t> GetRowKeys(int32_t classKey) const override;
    std::vector<int32_t> GetRecord(int32_t classKey, int32_t patchKey) const override;
    std::wstring FormatResult(int32_t classKey, int32_t patchKey, int32_t metricId) override;
    bool HasLevelRows(int32_t level) const override;
    bool WriteResultRows(std::ofstream& adjacency, std::ofstream& cell, std::ofstream& patch, std::ofstream& cls,
                         std::ofstream& land) override;

    void WriteHeader(std::ofstream& stream, int32_t level) const;
    void StoreResult(int32_t classKey, int32_t patchKey, int32_t metricId, IResultPtr value);

private:
    // Three nested maps: a record maps metric ids to values, a patch map maps patch keys to
    // records, and the class map maps class keys to patch maps. std::map keeps each level in
    // ascending key order, so walking it yields sorted keys.
    typedef std::map<int32_t, IResultPtr> Record;
    typedef std::map<int32_t, Record> PatchMap;
    typedef std::map<int32_t, PatchMap> ClassMap;

    // The same three keys the setters take (class key, patch key, metric id) lead to one stored
    // value.
    ClassMap m_Values;
    std::shared_ptr<IAdjMatrix> m_Adjacency;
    int32_t m_RunNumber;
    std::wstring m_Name;
    // Index-to-name table; keyed by the int32_t that RegisterName returns.
    std::map<int32_t, std::wstring> m_Names;
    bool m_HasPatchRows = false;
    bool m_HasClassRows = false;
    bool m_HasLandscapeRows = false;
};

}  // namespace vlm
