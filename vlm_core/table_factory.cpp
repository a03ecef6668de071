#include "table_factory.h"

#include <algorithm>
#include <cassert>
#include <map>

#include "census.h"
#include "inputfile.h"
#include "layer.h"
#include "layer_info.h"
#include "numerics.h"
#include "options.h"
#include "table_classdescriptors.h"
#include "table_typed.h"
#include "textconv.h"
#include "vlm_exception.h"
#include "vlm_services.h"
#include "vlm_strings.h"

namespace vlm {

// ---------------------------------------------------------------- factory

class CTable_Factory : public ITable_Factory {
public:
    CTable_Factory(std::shared_ptr<ILayer_INT32> layer, const std::wstring& class_descriptor_path, bool keep,
                   std::vector<std::wstring> unneeded)
        : m_Keep(keep), m_Unneeded(std::move(unneeded)), m_Layer(std::move(layer)) {
        dbg_Checkpoint(3105);
        if (!m_Layer) throw vlm_exception(L"Table factory needs a landscape layer.", L"");
        const auto census = m_Layer->get_Census();
        if (!census) throw vlm_exception(L"Table factory needs a layer with a class census.", L"");
        const ILayer_INFO<int32_t>& info = m_Layer->get_LayerInfo();
        m_TableClassDescriptors = CreateTable_ClassDescriptors(*census, info.get_BackgroundValue(), std::wstring());
        // The layer's own file, then the model's. A file that does not read
        // leaves the table as it stands and the one after it unread: the
        // table's file path then names no file, which refuses the layer.
        for (const std::wstring& path : {info.get_NameCPF(), class_descriptor_path}) {
            if (path.empty() || m_DescriptorsUnread) continue;
            try {
                m_DescriptorsUnread = m_TableClassDescriptors->ReadClassDescriptors(path) != vlmSuccess;
            } catch (...) {
                m_DescriptorsUnread = true;
                LogAdd(lmtMessage, L"Importing class descriptor table failed, using internaly generated class names.");
            }
            if (m_DescriptorsUnread) m_TableClassDescriptors->set_FilePath(std::wstring());
        }
    }

    std::shared_ptr<ITable_EdgeDepth> CreateEdgeDepth(const std::wstring& path, bool fixed) override {
        int32_t bgn = 0, end = 0;
        class_range(bgn, end);
        if (fixed) return CreateTable_EdgeDepth(bgn, end, true);
        return loaded(CreateTable_EdgeDepth(bgn, end, false), path);
    }

    std::shared_ptr<ITable_EdgeContrast> CreateEdgeContrast(const std::wstring& path) override {
        int32_t bgn = 0, end = 0;
        class_range(bgn, end);
        auto table = std::make_shared<CTable_EdgeContrast>(bgn, end);
        if (!path.empty() && !m_DescriptorsUnread && LoadNamed(*table, path) == vlmSuccess) {
            ReportUnnamedClasses(table->get_Square(), path);
            return table;
        }
        return m_Keep ? table : nullptr;
    }

    std::shared_ptr<ITable_Resistance> CreateResistance(const std::wstring& path) override {
        int32_t bgn = 0, end = 0;
        class_range(bgn, end);
        return loaded(CreateTable_Resistance(bgn, end), path);
    }

    std::shared_ptr<ITable_Similarity> CreateSimilarity(const std::wstring& path) override {
        int32_t bgn = 0, end = 0;
        class_range(bgn, end);
        return loaded(CreateTable_Similarity(bgn, end), path);
    }

    std::shared_ptr<ITable_ClassDescriptors> get_ClassDescriptors(const std::wstring&) override {
        return m_TableClassDescriptors;
    }

private:
    // A class the contrast table does not name keeps the default weight
    // against every other class, which makes its edges count as full
    // contrast: said once for the layer, as the weight is applied silently.
    void ReportUnnamedClasses(const CTable_Square& table, const std::wstring& path) const {
        const std::vector<int32_t>& unnamed = table.get_UnnamedIndices();
        if (unnamed.empty()) return;
        // By class value, as a reader looks them up.
        std::map<int32_t, std::wstring> by_value;
        for (int32_t idx : unnamed)
            if (const ClassDescriptorPtr d = m_TableClassDescriptors->get_DescriptorByIdx(idx))
                by_value[d->get_ID()] = wfmt(L"%s (%d)", d->get_Name(), d->get_ID());
        std::wstring classes;
        for (const auto& entry : by_value) classes += (classes.empty() ? L"" : L", ") + entry.second;
        LogAdd(lmtWarning, wfmt(L"The edge-contrast table %s does not name the classes %s of layer %s; their edges "
                                L"with other classes take the contrast weight %s.",
                                path, classes, m_Layer->get_LayerInfo().get_NameExternal(),
                                FormatTableValue(table.get_DefaultValue())));
    }

    // The class indices of the layer's census that the tables cover.
    void class_range(int32_t& bgn, int32_t& end) const {
        assert(m_TableClassDescriptors && "class descriptor table");
        const auto census = m_Layer->get_Census();
        bgn = census->idx_bgn(false);
        end = census->idx_end();
    }

    // The table read from its file; without a file (or when it does not load)
    // the table is kept only with the keep flag.
    template <class Table>
    std::shared_ptr<Table> loaded(std::shared_ptr<Table> table, const std::wstring& path) const {
        if (!path.empty() && !m_DescriptorsUnread && LoadNamed(*table, path) == vlmSuccess) return table;
        return m_Keep ? table : nullptr;
    }

    // The table's load, its refusal of a table whose classes are none of the
    // layer's told with the table and the layer it was matched against.
    template <class Table>
    int32_t LoadNamed(Table& table, const std::wstring& path) const {
        LogLines said;
        int32_t status = vlmFailure;
        {
            const CLogCapture capture(said);
            status = table.Load(path, *m_TableClassDescriptors);
        }
        const std::wstring no_match = GetMessageText(15);
        for (auto& line : said)
            if (line.second == no_match)
                line.second = wfmt(L"No classes in table match current landscape: the table %s names none of the "
                                   L"classes of the layer %s.",
                                   EscapeControls(path), EscapeControls(m_Layer->get_LayerInfo().get_NameExternal()));
        if (status != vlmSuccess && std::find(m_Unneeded.begin(), m_Unneeded.end(), path) != m_Unneeded.end())
            return status;
        LogAddLines(said);
        return status;
    }

    // A class descriptor file that did not read has said so, naming itself;
    // the tables are then not matched against generated class names, which
    // would only add a refusal of another file.
    bool m_DescriptorsUnread = false;
    bool m_Keep;
    std::vector<std::wstring> m_Unneeded;
    std::shared_ptr<ILayer_INT32> m_Layer;
    std::shared_ptr<ITable_ClassDescriptors> m_TableClassDescriptors;
};

std::shared_ptr<ITable_Factory> CreateTableFactory(std::shared_ptr<ILayer_INT32> layer,
                                                   const std::wstring& class_descriptor_path, bool keep,
                                                   const std::vector<std::wstring>& unneeded) {
    return std::make_shared<CTable_Factory>(std::move(layer), class_descriptor_path, keep, unneeded);
}

// ---------------------------------------------------------------- table set

class CTables : public ITables {
public:
    CTables(std::shared_ptr<IOptions> options, std::shared_ptr<INumerics> numerics,
            std::shared_ptr<IStrings> strings)
        : m_Options(std::move(options)), m_Strings(std::move(strings)), m_Numerics(std::move(numerics)) {}

    bool ReservedA() override { return false; }

    ITable_EdgeDepth* get_EdgeDepth(int32_t) override {
        if (!m_Options->get_ValueOrThrow(pclEDGE_DEPTH_FIXED_USE)) return m_EdgeDepthVariable.get();
        // No fixed table exists before the first rebuild: the table is not loaded.
        if (!m_EdgeDepthFixed) return nullptr;
        const int32_t first = m_EdgeDepthFixed->get_IdxBegin();
        m_EdgeDepthFixed->set_Value(first, first, m_Numerics->get_ValueOrThrow(pclEDGE_DEPTH_FIXED_VAL));
        return m_EdgeDepthFixed.get();
    }

    int32_t SelectEdgeDepth(int32_t kind) override { return (kind == 1 || kind == 2) ? vlmSuccess : vlmFailure; }

    ITable_EdgeContrast* get_EdgeContrast() override { return m_EdgeContrast.get(); }
    ITable_Similarity* get_Similarity() override { return m_Similarity.get(); }
    ITable_Resistance* get_Resistance() override { return m_Resistance.get(); }
    std::shared_ptr<ITable_ClassDescriptors> get_ClassDescriptors() override { return m_ClassDescriptors; }

    void Rebuild(std::shared_ptr<ITable_Factory> factory) override {
        dbg_Checkpoint(3106);
        const std::wstring edge_depth_path = m_Strings->get_ValueOrThrow(pclTABLE_PATH_EDGE_DEPTH);
        m_EdgeDepthFixed = factory->CreateEdgeDepth(edge_depth_path, true);
        m_EdgeDepthVariable = factory->CreateEdgeDepth(edge_depth_path, false);
        m_EdgeContrast = factory->CreateEdgeContrast(m_Strings->get_ValueOrThrow(pclTABLE_PATH_EDGE_CONTRAST));
        m_Resistance = factory->CreateResistance(m_Strings->get_ValueOrThrow(pclTABLE_PATH_RESISTANCE));
        m_Similarity = factory->CreateSimilarity(m_Strings->get_ValueOrThrow(pclTABLE_PATH_SIMILARITY));
        m_ClassDescriptors =
            factory->get_ClassDescriptors(m_Strings->get_ValueOrThrow(pclTABLE_PATH_CLASS_DESCRIPTORS));
    }

    void Release() override {
        m_EdgeDepthFixed.reset();
        m_EdgeDepthVariable.reset();
        m_EdgeContrast.reset();
        m_Resistance.reset();
        m_Similarity.reset();
        m_ClassDescriptors.reset();
    }

private:
    std::shared_ptr<IOptions> m_Options;
    std::shared_ptr<IStrings> m_Strings;
    std::shared_ptr<INumerics> m_Numerics;
    std::shared_ptr<ITable_EdgeDepth> m_EdgeDepthFixed;
    std::shared_ptr<ITable_EdgeDepth> m_EdgeDepthVariable;
    std::shared_ptr<ITable_EdgeContrast> m_EdgeContrast;
    std::shared_ptr<ITable_Resistance> m_Resistance;
    std::shared_ptr<ITable_Similarity> m_Similarity;
    std::shared_ptr<ITable_ClassDescriptors> m_ClassDescriptors;
};

std::shared_ptr<ITables> CreateTables(std::shared_ptr<IOptions> options, std::shared_ptr<INumerics> numerics,
                                      std::shared_ptr<IStrings> strings) {
    return std::make_shared<CTables>(std::move(options), std::move(numerics), std::move(strings));
}

}  // namespace vlm
