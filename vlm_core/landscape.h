// The landscape: every patch and class record of one dataset after patch
// labelling, and the landscape-level accumulators.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "patchscores.h"

namespace vlm {

class CPatch;
class CClass;
class IModel_CAT;
class IClassDISTRO;
class IProgressReporter;
class ILayer_INT32;
class ITable_ClassDescriptors;
class IAdjMatrix;

// Landscape accumulators (64 doubles). Raw units: cells, cell sides.
class CLandscapeDATA {
public:
    CLandscapeDATA() { Reset(true); }
    CLandscapeDATA(const CLandscapeDATA&) = default;
    CLandscapeDATA& operator=(const CLandscapeDATA&) = default;
    virtual ~CLandscapeDATA() = default;

    // Zeroes fields 1 to 61; fields 62 to 64 (the scan's and phase I's) only
    // when `all` is true.
    void Reset(bool all);

    double m_sumNCORE;                  // 1
    double m_mnAREA;                    // 2 hectares
    double m_ssqAREA;                   // 3
    double m_devAREA;                   // 4
    double m_mnGYRATE;                  // 5
    double m_amnGYRATE;                 // 6
    double m_mnSHAPE;                   // 7
    double m_amnSHAPE;                  // 8
    double m_mnFRAC;                    // 9
    double m_amnFRAC;                   // 10
    double m_mnPARA;                    // 11
    double m_amnPARA;                   // 12
    double m_sumCORE;                   // 13
    double m_amnCORE;                   // 14
    double m_mnCAI;                     // 15
    double m_mnPROX;                    // 16
    double m_amnPROX;                   // 17
    double m_mnENN;                     // 18
    double m_amnENN;                    // 19
    double m_cntENN;                    // 20
    double m_mnSIMI;                    // 21
    double m_amnSIMI;                   // 22
    double m_sumECON;                   // 23
    double m_mnECI;                     // 24
    double m_amnECI;                    // 25
    double m_sumCONTAG;                 // 26
    double m_sumIJI;                    // 27
    double m_sumPerimeterSurfaceCount;  // 28
    double m_sumPERIMxSqrtAREA;         // 29
    double m_sumSHDI;                   // 30
    double m_sumSIDI;                   // 31
    double m_CellAreaHA;                // 32
    double m_PatchCount;                // 33
    double m_maxAREA;                   // 34
    double m_mnCORE;                    // 35
    double m_devGYRATE;                 // 36
    double m_devSHAPE;                  // 37
    double m_devFRAC;                   // 38
    double m_devPARA;                   // 39
    double m_devCORE;                   // 40
    double m_devCAI;                    // 41
    double m_devPROX;                   // 42
    double m_devENN;                    // 43
    double m_devSIMI;                   // 44
    double m_devECI;                    // 45
    double m_sumLnAREAxLnPERIM;         // 46
    double m_sumLnPERIM;                // 47
    double m_sumLnAREA;                 // 48
    double m_ssqLnPERIM;                // 49
    double m_sumAI;                     // 50
    double m_CONNECT;                   // 51
    double m_sumCIRCUM;                 // 52
    double m_sumCONTIG;                 // 53
    double m_ssqCIRCUM;                 // 54
    double m_ssqCONTIG;                 // 55
    double m_sumIntLikeAdj;             // 56
    double m_sumIntTrueAdj;             // 57
    double m_sumIntBackAdj;             // 58
    double m_sumExtLikeAdj;             // 59
    double m_sumExtTrueAdj;             // 60
    double m_sumExtBackAdj;             // 61
    double m_BackBoundarySides;         // 62 scan
    double m_BackBackContrast;          // 63 phase I
    double m_BoundaryPatchSeeds;        // 64 scan
};

class CPatchWorkAhead;
struct PatchWorkSetup;

class CLandscape {
public:
    CLandscape(const std::shared_ptr<IModel_CAT>& model, const std::shared_ptr<IClassDISTRO>& distro,
               const std::shared_ptr<IProgressReporter>& progress);
    CLandscape(const CLandscape&) = delete;
    CLandscape& operator=(const CLandscape&) = delete;
    virtual ~CLandscape();

    // Registration (scanner).
    void FindOrAddClass(int32_t class_idx, bool inside);
    int32_t AddPatch(const std::shared_ptr<CPatch>& patch);
    int32_t AddPatch(std::shared_ptr<CPatch>&& patch);  // takes the caller's reference
    // A patch whose single-patch computations of phase I the caller did
    // with get_PatchWorkSetup() (their contrast part, or their error).
    int32_t AddComputedPatch(std::shared_ptr<CPatch>&& patch, double contrast, std::exception_ptr error);
    // The `n` patches of a scan on all cores, in registration order, as
    // AddPatch (without contrasts) or AddComputedPatch would take them one
    // by one, `classes` holding each one's ClassIDX. Only for a landscape
    // without patches: m_Patches takes them at once in class order (by
    // class index, then registration order). Takes the patches and errors.
    void AddPatchesInClassOrder(std::shared_ptr<CPatch>* patches, const int32_t* classes, size_t n,
                                const double* contrasts, std::exception_ptr* errors);
    // What phase I computes for each patch on its own, when
    // StartPatchWorkAhead started that work; else null.
    const PatchWorkSetup* get_PatchWorkSetup() const;
    void AttachClassDescriptors(const std::shared_ptr<ITable_ClassDescriptors>& tbl_cd);

    int32_t get_LandscapeClassCount() const { return m_LandscapeClassCount; }
    int32_t get_ClassCount(bool include_background) const;
    int32_t get_OutsideClassCount() const { return get_ClassCount(false) - m_LandscapeClassCount; }

    void AddClassSums(const CClass& c);
    void ComputeConnectance();

    // Phase I, and phases II and III.
    int32_t AnalysePatchLevel(const std::shared_ptr<ILayer_INT32>& layer_lnd);
    // Phase I's computations of single patches start for the patches
    // registered from here on, on the pool, as they are registered (a large
    // layer on several threads; otherwise nothing starts). The scanner calls
    // this before its first patch and EndPatchRegistration after its last;
    // AnalysePatchLevel takes the results.
    void StartPatchWorkAhead(const std::shared_ptr<ILayer_INT32>& layer_lnd);
    void EndPatchRegistration();
    void AnalyseClassAndLandscapeLevel(const std::shared_ptr<ILayer_INT32>& layer_lnd);

    // Scores and medians over all patches.
    double get_PatchMedian(int32_t code);
    void StandardiseLandscape(int32_t metric_id);
    void RankLandscape(int32_t metric_id);

    // The class adjacency text of the landscape.
    std::shared_ptr<IAdjMatrix> BuildAdjacencyText(const std::wstring& layer_name, int32_t run) const;

    CLandscapeDATA m_Data;
    double m_TotalContrastBorder;
    std::vector<std::shared_ptr<CPatch>> m_Patches;  // owning; sorted by class after the scan
    std::vector<CPatch*> m_PatchRefs;                // registration order
    std::shared_ptr<IModel_CAT> m_Model;
    PatchMedianCache m_MedianCache;                  // over m_PatchRefs
    std::shared_ptr<IClassDISTRO> m_ClassDistro;
    std::shared_ptr<IProgressReporter> m_Progress;
    int32_t m_LandscapeClassCount;
    std::vector<std::shared_ptr<CClass>> m_Classes;  // order of first registration

private:
    // The patch in the lists of the landscape and of its class.
    int32_t RegisterPatch(std::shared_ptr<CPatch>&& patch);
    // Last: it goes first, waiting for computations still running on the patches.
    std::unique_ptr<CPatchWorkAhead> m_WorkAhead;
};

std::shared_ptr<CLandscape> CreateLandscape(const std::shared_ptr<IModel_CAT>& model,
                                            const std::shared_ptr<IClassDISTRO>& distro,
                                            const std::shared_ptr<IProgressReporter>& progress);

}  // namespace vlm
