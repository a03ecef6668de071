#include "resultsetstd.h"

#include <exception>

#include "adjmatrix.h"
#include "vlm_defs.h"
#include "metrics.h"
#include "outputfiles.h"

namespace vlm {

const wchar_t* const RESULT_CELL_SEPARATOR = L" , ";

namespace {

bool Writable(const std::ofstream& stream) { return stream.is_open() && stream.good(); }

}  // namespace

std::wstring ResultStringDecoder::DecodeIndex(int32_t index) const {
    auto it = m_Names.find(index);
    return it == m_Names.end() ? std::wstring() : it->second;
}

std::wstring ResultStringDecoder::DecodeText(const std::wstring& /*text*/) const { return L"OOPS"; }

CResultsetSTD::CResultsetSTD(int32_t runNumber, const std::wstring& name) : m_RunNumber(runNumber), m_Name(name) {}

IResultsetSTDPtr CreateResultsetSTD(int32_t runNumber, const std::wstring& name) {
    return std::make_shared<CResultsetSTD>(runNumber, name);
}

void CResultsetSTD::StoreResult(int32_t classKey, int32_t patchKey, int32_t metricId, IResultPtr value) {
    m_Values[classKey][patchKey][metricId] = std::move(value);
    if (classKey > 0 && patchKey > 0) m_HasPatchRows = true;
    if (classKey > 0 && patchKey < 0) m_HasClassRows = true;
    if (classKey < 0 && patchKey < 0) m_HasLandscapeRows = true;
}

void CResultsetSTD::SetNotAvailable(int32_t classKey, int32_t patchKey, int32_t metricId) {
    StoreResult(classKey, patchKey, metricId, CreateResult(m_RunNumber, rkNotAvailable, 0.0));
}

void CResultsetSTD::SetInt(int32_t classKey, int32_t patchKey, int32_t metricId, int32_t index) {
    StoreResult(classKey, patchKey, metricId, CreateResult(m_RunNumber, rkName, 0.0, index));
}

void CResultsetSTD::SetText(int32_t classKey, int32_t patchKey, int32_t metricId, const std::wstring& /*text*/) {
    // No writer stores texts; the value refers to the first registered name.
    StoreResult(classKey, patchKey, metricId, CreateResult(m_RunNumber, rkName, 0.0));
}

void CResultsetSTD::SetDouble(int32_t classKey, int32_t patchKey, int32_t metricId, double value) {
    StoreResult(classKey, patchKey, metricId, CreateResult(m_RunNumber, rkReal, value));
}

void CResultsetSTD::SetInt2(int32_t classKey, int32_t patchKey, int32_t metricId, int32_t value) {
    StoreResult(classKey, patchKey, metricId, CreateResult(m_RunNumber, rkWhole, static_cast<double>(value)));
}

int32_t CResultsetSTD::RegisterName(const std::wstring& name) {
    const int32_t index = static_cast<int32_t>(m_Names.size());
    m_Names[index] = name;
    return index;
}

std::vector<int32_t> CResultsetSTD::GetClassKeys() const {
    std::vector<int32_t> keys;
    for (const auto& c : m_Values)
        if (c.first > 0) keys.push_back(c.first);
    return keys;
}

std::vector<int32_t> CResultsetSTD::GetRowKeys(int32_t classKey) const {
    std::vector<int32_t> keys;
    auto c = m_Values.find(classKey);
    if (c == m_Values.end()) return keys;
    for (const auto& p : c->second) keys.push_back(p.first);
    return keys;
}

std::vector<int32_t> CResultsetSTD::GetRecord(int32_t classKey, int32_t patchKey) const {
    std::vector<int32_t> ids;
    auto c = m_Values.find(classKey);
    if (c == m_Values.end()) return ids;
    auto p = c->second.find(patchKey);
    if (p == c->second.end()) return ids;
    for (const auto& m : p->second) ids.push_back(m.first);
    return ids;
}

std::wstring CResultsetSTD::FormatResult(int32_t classKey, int32_t patchKey, int32_t metricId) {
    try {
        IResultPtr& value = m_Values[classKey][patchKey][metricId];
        if (!value) return L"R_ERR";
        ResultStringDecoder decoder(m_Names);
        return value->Format(decoder, -1);
    } catch (...) {
        return L"ERR";
    }
}

bool CResultsetSTD::HasLevelRows(int32_t level) const {
    switch (level) {
    case mlPatch: return m_HasPatchRows;
    case mlClass: return m_HasClassRows;
    case mlLandscape: return m_HasLandscapeRows;
    default: return false;
    }
}

void CResultsetSTD::WriteHeader(std::ofstream& stream, int32_t level) const {
    if (!Writable(stream)) return;
    for (const auto& c : m_Values) {
        for (const auto& p : c.second) {
            bool ofLevel = false;
            if (level == mlPatch) ofLevel = c.first != -1 && p.first != -1;
            else if (level == mlClass) ofLevel = c.first != -1 && p.first == -1;
            else if (level == mlLandscape) ofLevel = c.first == -1 && p.first == -1;
            if (!ofLevel || p.second.empty()) continue;
            std::wstring line;
            bool first = true;
            for (const auto& m : p.second) {
                if (!first) line += RESULT_CELL_SEPARATOR;
                first = false;
                line += get_MetricAcronym(m.first);
            }
            line += L"\n";
            WriteResultText(stream, line);
            return;
        }
    }
}

bool CResultsetSTD::WriteResultRows(std::ofstream& adjacency, std::ofstream& /*cell*/, std::ofstream& patch,
                                    std::ofstream& cls, std::ofstream& land) {
    if (Writable(adjacency) && m_Adjacency) WriteResultText(adjacency, m_Adjacency->get_Text());

    const bool patchOk = Writable(patch);
    const bool classOk = Writable(cls);
    const bool landOk = Writable(land);

    for (auto& c : m_Values) {
        for (auto& p : c.second) {
            std::ofstream* target = nullptr;
            if (p.first == -1) {
                if (c.first == -1) target = landOk ? &land : nullptr;
                else target = classOk ? &cls : nullptr;
            } else {
                target = patchOk ? &patch : nullptr;
            }
            if (!target || p.second.empty()) continue;
            std::wstring line;
            bool first = true;
            for (auto& m : p.second) {
                if (!first) line += RESULT_CELL_SEPARATOR;
                first = false;
                line += FormatResult(c.first, p.first, m.first);
            }
            line += L"\n";
            WriteResultText(*target, line);
        }
    }
    return true;
}

bool CResultsetSTD::WriteToStreams(OutputStreamSet& streams, bool writeAdjacency, bool writeHeaders) {
    if (writeHeaders) {
        WriteHeader(*streams.m_Patch, mlPatch);
        WriteHeader(*streams.m_Class, mlClass);
        WriteHeader(*streams.m_Land, mlLandscape);
    }
    std::ofstream closed;
    std::ofstream& adjacency = (writeAdjacency && m_Adjacency) ? *streams.m_Adjacency : closed;
    return WriteResultRows(adjacency, *streams.m_Cell, *streams.m_Patch, *streams.m_Class, *streams.m_Land);
}

}  // namespace vlm
