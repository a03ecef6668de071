// The analyst: turns the patch, class and landscape quantities of one
// analysed landscape into metric values and hands them to a result sink.
//
// The analyst owns nothing: it holds plain pointers to the layer, the sink,
// the model and the landscape that its caller keeps alive while it runs.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "largearray.h"
#include "resultsink.h"

namespace vlm {

class ILayer_INT32;
class IModel_CAT;
class CLandscape;
class CClass;
class CPatch;
class PatchMedianCache;

class IVLM_Analyst {
public:
    // Writes the selected values of the requested levels (patch, class,
    // landscape, always in this order) into the sink; answers vlmSuccess.
    // Raises vlm_exception when the layer, sink, model or landscape is absent.
    virtual int32_t Run(bool patch_level, bool class_level, bool landscape_level) = 0;
    // Re-targets the analyst (the moving window does this for every window).
    virtual void Reset(const std::wstring& layer_name, ILayer_INT32* layer, IResultSink* sink, IModel_CAT* model,
                       CLandscape* landscape) = 0;
    // Whether the model's metric selection stays as it is from one Run to
    // the next while the model stays the same (the moving window's fixed view
    // of the model): the answers are then asked once, not again every Run.
    virtual void set_SelectionFixed(bool fixed) = 0;
    virtual ~IVLM_Analyst() = default;
};

class CVLM_Analyst : public IVLM_Analyst {
public:
    CVLM_Analyst(const std::wstring& layer_name, ILayer_INT32* layer, IResultSink* sink, IModel_CAT* model,
                 CLandscape* landscape);
    ~CVLM_Analyst() override = default;

    int32_t Run(bool patch_level, bool class_level, bool landscape_level) override;
    void Reset(const std::wstring& layer_name, ILayer_INT32* layer, IResultSink* sink, IModel_CAT* model,
               CLandscape* landscape) override;
    void set_SelectionFixed(bool fixed) override;

    // The three level walks of Run.
    virtual void AnalysePatches(int32_t lid);
    virtual void AnalyseClasses(int32_t lid);
    virtual void AnalyseLandscape(int32_t lid);
    // One row each.
    virtual void WritePatchMetrics(const CPatch& patch, int32_t lid, int32_t type);
    virtual void WriteClassMetrics(const std::shared_ptr<CClass>& cls, int32_t lid, int32_t type);
    virtual void WriteLandscapeMetrics(int32_t lid);

    const std::wstring& get_LayerName() const { return m_LayerName; }

protected:
    // A class with rows: enabled descriptor and patches inside the landscape.
    bool IsReportingClass(const CClass& cls) const;
    // The descriptor name of a class index ("" when the table has none).
    std::wstring ClassName(const CClass& cls) const;
    // Answered here from the cache once asked (every class row of every
    // window asks again); the first answer comes from the model.
    bool Selected(int32_t metric_id, int32_t level) const {
        const auto slot = static_cast<uint32_t>(metric_id - 10000);
        if (slot < static_cast<uint32_t>(kSelectedIds) &&
            static_cast<uint32_t>(level) < static_cast<uint32_t>(kSelectedLevels) &&
            m_SelectedCache.size() == static_cast<size_t>(kSelectedLevels * kSelectedIds)) {
            const int8_t known = m_SelectedCache[static_cast<size_t>(level) * kSelectedIds + slot];
            if (known >= 0) return known != 0;
        }
        return AskSelected(metric_id, level);
    }
    bool AskSelected(int32_t metric_id, int32_t level) const;
    // Stores a value; a value that is not finite is stored as not available,
    // and -0 as 0, so that no result file ever shows "nan", "inf" or "-0.0000".
    void PutDouble(int32_t class_key, int32_t patch_key, int32_t metric_id, double value);
    void PutNotAvailable(int32_t class_key, int32_t patch_key, int32_t metric_id);
    // Raises vlm_exception when a pointer that Run needs is absent.
    void RequireTargets() const;
    // On a large landscape, the medians of every attribute over the patches
    // of the levels' median caches and the sums over patches that the class
    // and landscape rows ask for, worked out at once on all cores.
    void PrepareRowSums(bool class_level, bool landscape_level);
    void PlanClassWalks(const CClass& cls);
    void PlanLandscapeWalks();
    // A median and range from PrepareRowSums (median and range as the
    // cache would give them, both 0 when no patch gives a value); false when
    // not prepared.
    bool KnownMedian(const PatchMedianCache& cache, int32_t code, double& median, double& range) const;
    // Whether the landscape is large enough to hand work to the pool.
    bool WorthParallel() const;

    std::wstring m_LayerName;
    // Selection answers of the model during one Run, by level and metric id
    // (-1: not asked yet): every patch row asks the same questions.
    mutable std::vector<int8_t> m_SelectedCache;
    bool m_SelectionFixed = false;
    // The selection cache covers levels 0 to 4 and metric ids 10000 to 10511.
    static constexpr int32_t kSelectedLevels = 5;
    static constexpr int32_t kSelectedIds = 512;
    ILayer_INT32* m_Layer;
    IResultSink* m_Sink;
    IModel_CAT* m_Model;
    CLandscape* m_Landscape;

    struct PreparedMedian {
        const PatchMedianCache* cache;
        int32_t code;
        bool found;
        double median, range;
    };
    std::vector<PreparedMedian> m_Medians;

    // A sum over the patches of a class (cls) or of the landscape (cls null).
    struct PatchWalk {
        const CClass* cls;
        int32_t kind;
        int32_t code;
        double factor;
        bool found;
        double values[4];
    };
    std::vector<PatchWalk> m_Walks;

public:
    // The kinds of sums over the patches that the class and landscape rows need.
    enum WalkKind : int32_t {
        wkSD,          // PatchAttributeSD of attribute `code` times factor
        wkAreaMean,    // Σ area share × attribute × factor (class: of the class area; landscape: of the foreground)
        wkSquares,     // Σ (attribute × factor)²
        wkEnnMean,     // Σ area share × ENN over the patches with a neighbour
        wkEnnSD,       // standard deviation of factor (the cell size) × ENN over the same
        wkLogSums,     // the four log sums of the fractal dimension
        wkCoreAreas,   // mean, median, range and deviation of the core areas (code 1: sorted first)
    };
    // The attributes of a list of patches (a class's or the landscape's), read
    // once for the sums and medians of a large landscape: column[code] for
    // the median codes, column[kSidesColumn] the perimeter in cell sides.
    static const int32_t kSidesColumn = 14;
    struct PatchColumns {
        const void* list = nullptr;   // the list read
        const void* alias = nullptr;  // another list of the same patches in the same order
        size_t size = 0;
        double* column[kSidesColumn + 1] = {};
    };

protected:
    std::vector<PatchColumns> m_Columns;
    LargeArray<double> m_ColumnBlock;  // the room of every column, given back as a whole (on large pages)
    const PatchColumns* ColumnsOf(const void* list) const;
    void ComputeWalk(PatchWalk& walk) const;
    // The values of a sum: prepared, else worked out now.
    std::array<double, 4> Walk(const CClass* cls, int32_t kind, int32_t code, double factor) const;
    // The cell area of a class's rows (hectares).
    double ClassCellAreaHA(const CClass& cls) const;
    // The values of the patch row being made, handed to the sink whole.
    std::vector<SinkValue> m_Row;
    // The patch-level selection by metric id - 10000, asked once before the
    // patch rows are made (so that rows can be made on other threads).
    std::vector<uint8_t> m_PatchSelected;
    void SelectPatchMetrics();
    // The values of one patch row, in the order they are stored.
    void MakePatchRow(const CPatch& p, int32_t lid, int32_t type, std::vector<SinkValue>& row) const;
    // The same handed to put(id, kind, value) one after the other: the ids
    // and their order depend on the selection alone, never on the patch.
    template <class Put>
    void PutPatchRow(const CPatch& p, int32_t lid, int32_t type, Put&& put) const;
};

// A new analyst holding a copy of the name and plain pointers to the four
// objects (any of which may be empty until Run); keeps no shared reference.
std::shared_ptr<IVLM_Analyst> create_VLM_Analyst(const std::wstring& layer_name,
                                                 const std::shared_ptr<ILayer_INT32>& layer,
                                                 const std::shared_ptr<IResultSink>& sink,
                                                 const std::shared_ptr<IModel_CAT>& model,
                                                 const std::shared_ptr<CLandscape>& landscape);

}  // namespace vlm
