/*
 * Builds the metric catalogue from one static table and answers lookups and selection on it. Each
 * row becomes a CParameter_Metric in the slot of its index, with METRIC_ID_BASE plus that index as
 * its id. The row's level-prefixed acronym, and any alias, map to that id. Building a catalogue
 * also fills a process-wide id-to-acronym map, read by get_MetricAcronym. A CParameter_Metric is
 * selected while either of its two sources holds it, and CMetrics::set_Selected writes through the
 * first source only.
 */
#include "metrics.h"

#include <algorithm>
#include <cassert>

#include "options.h"
#include "vlm_services.h"

namespace vlm {

namespace {

struct MetricDefinition {
    // The slot this row fills in a catalogue; the row's id is METRIC_ID_BASE plus this value.
    int32_t index;
    // The level code, which LevelPrefix turns into the acronym's one-letter prefix.
    int32_t level;
    const wchar_t* acronym;
    // Stored unchanged and returned by get_Flag. It is false only for the LID, PID and TYPE rows.
    bool flag;
    // A second name mapped to the same id in the name lookup.
    const wchar_t* alias;  // legacy name, or nullptr
};

// The metric table, in ascending index. The level does not follow from the
// index alone: cAI, cNLSI and lAI lie after the landscape block and the two
// cell entries come last.
const MetricDefinition kMetricTable[] = {
    {1, 2, L"LID", false, nullptr},
    {2, 2, L"PID", false, nullptr},
    {3, 2, L"TYPE", false, nullptr},
    {4, 2, L"AREA", true, nullptr},
    {5, 2, L"AREA_CSD", true, nullptr},
    {6, 2, L"AREA_CPS", true, nullptr},
    {7, 2, L"AREA_LSD", true, nullptr},
    {8, 2, L"AREA_LPS", true, nullptr},
    {9, 2, L"PERIM", true, nullptr},
    {10, 2, L"PERIM_CSD", true, nullptr},
    {11, 2, L"PERIM_CPS", true, nullptr},
    {12, 2, L"PERIM_LSD", true, nullptr},
    {13, 2, L"PERIM_LPS", true, nullptr},
    {14, 2, L"GYRATE", true, nullptr},
    {15, 2, L"GYRATE_CSD", true, nullptr},
    {16, 2, L"GYRATE_CPS", true, nullptr},
    {17, 2, L"GYRATE_LSD", true, nullptr},
    {18, 2, L"GYRATE_LPS", true, nullptr},
    {19, 2, L"PARA", true, nullptr},
    {20, 2, L"PARA_CSD", true, nullptr},
    {21, 2, L"PARA_CPS", true, nullptr},
    {22, 2, L"PARA_LSD", true, nullptr},
    {23, 2, L"PARA_LPS", true, nullptr},
    {24, 2, L"SHAPE", true, nullptr},
    {25, 2, L"SHAPE_CSD", true, nullptr},
    {26, 2, L"SHAPE_CPS", true, nullptr},
    {27, 2, L"SHAPE_LSD", true, nullptr},
    {28, 2, L"SHAPE_LPS", true, nullptr},
    {29, 2, L"FRAC", true, nullptr},
    {30, 2, L"FRAC_CSD", true, nullptr},
    {31, 2, L"FRAC_CPS", true, nullptr},
    {32, 2, L"FRAC_LSD", true, nullptr},
    {33, 2, L"FRAC_LPS", true, nullptr},
    {39, 2, L"CIRCLE", true, L"pSQUARE"},
    {40, 2, L"CIRCLE_CSD", true, L"pSQUARE_CSD"},
    {41, 2, L"CIRCLE_CPS", true, L"pSQUARE_CPS"},
    {42, 2, L"CIRCLE_LSD", true, L"pSQUARE_LSD"},
    {43, 2, L"CIRCLE_LPS", true, L"pSQUARE_LPS"},
    {44, 2, L"CONTIG", true, nullptr},
    {45, 2, L"CONTIG_CSD", true, nullptr},
    {46, 2, L"CONTIG_CPS", true, nullptr},
    {47, 2, L"CONTIG_LSD", true, nullptr},
    {48, 2, L"CONTIG_LPS", true, nullptr},
    {49, 2, L"CORE", true, nullptr},
    {50, 2, L"CORE_CSD", true, nullptr},
    {51, 2, L"CORE_CPS", true, nullptr},
    {52, 2, L"CORE_LSD", true, nullptr},
    {53, 2, L"CORE_LPS", true, nullptr},
    {54, 2, L"NCORE", true, nullptr},
    {55, 2, L"NCORE_CSD", true, nullptr},
    {56, 2, L"NCORE_CPS", true, nullptr},
    {57, 2, L"NCORE_LSD", true, nullptr},
    {58, 2, L"NCORE_LPS", true, nullptr},
    {59, 2, L"CAI", true, nullptr},
    {60, 2, L"CAI_CSD", true, nullptr},
    {61, 2, L"CAI_CPS", true, nullptr},
    {62, 2, L"CAI_LSD", true, nullptr},
    {63, 2, L"CAI_LPS", true, nullptr},
    {74, 2, L"PROX", true, nullptr},
    {75, 2, L"PROX_CSD", true, nullptr},
    {76, 2, L"PROX_CPS", true, nullptr},
    {77, 2, L"PROX_LSD", true, nullptr},
    {78, 2, L"PROX_LPS", true, nullptr},
    {79, 2, L"SIMI", true, nullptr},
    {80, 2, L"SIMI_CSD", true, nullptr},
    {81, 2, L"SIMI_CPS", true, nullptr},
    {82, 2, L"SIMI_LSD", true, nullptr},
    {83, 2, L"SIMI_LPS", true, nullptr},
    {84, 2, L"ENN", true, nullptr},
    {85, 2, L"ENN_CSD", true, nullptr},
    {86, 2, L"ENN_CPS", true, nullptr},
    {87, 2, L"ENN_LSD", true, nullptr},
    {88, 2, L"ENN_LPS", true, nullptr},
    {94, 2, L"ECON", true, nullptr},
    {95, 2, L"ECON_CSD", true, nullptr},
    {96, 2, L"ECON_CPS", true, nullptr},
    {97, 2, L"ECON_LSD", true, nullptr},
    {98, 2, L"ECON_LPS", true, nullptr},
    {99, 3, L"LID", false, nullptr},
    {100, 3, L"TYPE", false, nullptr},
    {101, 3, L"CA", true, nullptr},
    {102, 3, L"PLAND", true, nullptr},
    {103, 3, L"NP", true, nullptr},
    {104, 3, L"PD", true, nullptr},
    {105, 3, L"LPI", true, nullptr},
    {106, 3, L"TE", true, nullptr},
    {107, 3, L"ED", true, nullptr},
    {108, 3, L"LSI", true, nullptr},
    {109, 3, L"AREA_MN", true, nullptr},
    {110, 3, L"AREA_AM", true, L"cAREA_AMN"},
    {111, 3, L"AREA_MD", true, nullptr},
    {112, 3, L"AREA_RA", true, nullptr},
    {113, 3, L"AREA_SD", true, nullptr},
    {114, 3, L"AREA_CV", true, nullptr},
    {115, 3, L"GYRATE_MN", true, nullptr},
    {116, 3, L"GYRATE_AM", true, L"cGYRATE_AMN"},
    {117, 3, L"GYRATE_MD", true, nullptr},
    {118, 3, L"GYRATE_RA", true, nullptr},
    {119, 3, L"GYRATE_SD", true, nullptr},
    {120, 3, L"GYRATE_CV", true, nullptr},
    {121, 3, L"SHAPE_MN", true, nullptr},
    {122, 3, L"SHAPE_AM", true, L"cSHAPE_AMN"},
    {123, 3, L"SHAPE_MD", true, nullptr},
    {124, 3, L"SHAPE_RA", true, nullptr},
    {125, 3, L"SHAPE_SD", true, nullptr},
    {126, 3, L"SHAPE_CV", true, nullptr},
    {127, 3, L"FRAC_MN", true, nullptr},
    {128, 3, L"FRAC_AM", true, L"cFRAC_AMN"},
    {129, 3, L"FRAC_MD", true, nullptr},
    {130, 3, L"FRAC_RA", true, nullptr},
    {131, 3, L"FRAC_SD", true, nullptr},
    {132, 3, L"FRAC_CV", true, nullptr},
    {133, 3, L"PARA_MN", true, L"cPARATIO_MN"},
    {134, 3, L"PARA_AM", true, L"cPARATIO_AMN"},
    {135, 3, L"PARA_MD", true, L"cPARATIO_MD"},
    {136, 3, L"PARA_RA", true, L"cPARATIO_RA"},
    {137, 3, L"PARA_SD", true, L"cPARATIO_SD"},
    {138, 3, L"PARA_CV", true, L"cPARATIO_CV"},
    {145, 3, L"CIRCLE_MN", true, L"cSQUARE_MN"},
    {146, 3, L"CIRCLE_AM", true, L"cSQUARE_AMN"},
    {147, 3, L"CIRCLE_MD", true, L"cSQUARE_MD"},
    {148, 3, L"CIRCLE_RA", true, L"cSQUARE_RA"},
    {149, 3, L"CIRCLE_SD", true, L"cSQUARE_SD"},
    {150, 3, L"CIRCLE_CV", true, L"cSQUARE_CV"},
    {151, 3, L"CONTIG_MN", true, nullptr},
    {152, 3, L"CONTIG_AM", true, L"cCONTIG_AMN"},
    {153, 3, L"CONTIG_MD", true, nullptr},
    {154, 3, L"CONTIG_RA", true, nullptr},
    {155, 3, L"CONTIG_SD", true, nullptr},
    {156, 3, L"CONTIG_CV", true, nullptr},
    {157, 3, L"PAFRAC", true, nullptr},
    {158, 3, L"TCA", true, nullptr},
    {159, 3, L"CPLAND", true, nullptr},
    {160, 3, L"NDCA", true, nullptr},
    {161, 3, L"DCAD", true, nullptr},
    {162, 3, L"CORE_MN", true, nullptr},
    {163, 3, L"CORE_AM", true, L"cCORE_AMN"},
    {164, 3, L"CORE_MD", true, nullptr},
    {165, 3, L"CORE_RA", true, nullptr},
    {166, 3, L"CORE_SD", true, nullptr},
    {167, 3, L"CORE_CV", true, nullptr},
    {168, 3, L"DCORE_MN", true, nullptr},
    {169, 3, L"DCORE_AM", true, L"cDCORE_AMN"},
    {170, 3, L"DCORE_MD", true, nullptr},
    {171, 3, L"DCORE_RA", true, nullptr},
    {172, 3, L"DCORE_SD", true, nullptr},
    {173, 3, L"DCORE_CV", true, nullptr},
    {174, 3, L"CAI_MN", true, nullptr},
    {175, 3, L"CAI_AM", true, L"cCAI_AMN"},
    {176, 3, L"CAI_MD", true, nullptr},
    {177, 3, L"CAI_RA", true, nullptr},
    {178, 3, L"CAI_SD", true, nullptr},
    {179, 3, L"CAI_CV", true, nullptr},
    {192, 3, L"PROX_MN", true, nullptr},
    {193, 3, L"PROX_AM", true, L"cPROX_AMN"},
    {194, 3, L"PROX_MD", true, nullptr},
    {195, 3, L"PROX_RA", true, nullptr},
    {196, 3, L"PROX_SD", true, nullptr},
    {197, 3, L"PROX_CV", true, nullptr},
    {198, 3, L"SIMI_MN", true, L"cSIMILAR_MN"},
    {199, 3, L"SIMI_AM", true, L"cSIMILAR_AMN"},
    {200, 3, L"SIMI_MD", true, L"cSIMILAR_MD"},
    {201, 3, L"SIMI_RA", true, L"cSIMILAR_RA"},
    {202, 3, L"SIMI_SD", true, L"cSIMILAR_SD"},
    {203, 3, L"SIMI_CV", true, L"cSIMILAR_CV"},
    {204, 3, L"ENN_MN", true, nullptr},
    {205, 3, L"ENN_AM", true, L"cENN_AMN"},
    {206, 3, L"ENN_MD", true, nullptr},
    {207, 3, L"ENN_RA", true, nullptr},
    {208, 3, L"ENN_SD", true, nullptr},
    {209, 3, L"ENN_CV", true, nullptr},
    {216, 3, L"CWED", true, nullptr},
    {217, 3, L"TECI", true, nullptr},
    {218, 3, L"ECON_MN", true, L"cEDGECON_MN"},
    {219, 3, L"ECON_AM", true, L"cEDGECON_AMN"},
    {220, 3, L"ECON_MD", true, L"cEDGECON_MD"},
    {221, 3, L"ECON_RA", true, L"cEDGECON_RA"},
    {222, 3, L"ECON_SD", true, L"cEDGECON_SD"},
    {223, 3, L"ECON_CV", true, L"cEDGECON_CV"},
    {224, 3, L"CLUMPY", true, nullptr},
    {225, 3, L"PLADJ", true, nullptr},
    {226, 3, L"IJI", true, nullptr},
    {227, 3, L"CONNECT", true, L"cCONNECTANCE"},
    {228, 3, L"COHESION", true, nullptr},
    {230, 3, L"DIVISION", true, nullptr},
    {231, 3, L"MESH", true, nullptr},
    {232, 3, L"SPLIT", true, nullptr},
    {233, 4, L"LID", false, nullptr},
    {234, 4, L"TA", true, nullptr},
    {235, 4, L"NP", true, nullptr},
    {236, 4, L"PD", true, nullptr},
    {237, 4, L"LPI", true, nullptr},
    {238, 4, L"TE", true, nullptr},
    {239, 4, L"ED", true, nullptr},
    {240, 4, L"LSI", true, nullptr},
    {241, 4, L"AREA_MN", true, nullptr},
    {242, 4, L"AREA_AM", true, L"lAREA_AMN"},
    {243, 4, L"AREA_MD", true, nullptr},
    {244, 4, L"AREA_RA", true, nullptr},
    {245, 4, L"AREA_SD", true, nullptr},
    {246, 4, L"AREA_CV", true, nullptr},
    {247, 4, L"GYRATE_MN", true, nullptr},
    {248, 4, L"GYRATE_AM", true, L"lGYRATE_AMN"},
    {249, 4, L"GYRATE_MD", true, nullptr},
    {250, 4, L"GYRATE_RA", true, nullptr},
    {251, 4, L"GYRATE_SD", true, nullptr},
    {252, 4, L"GYRATE_CV", true, nullptr},
    {253, 4, L"SHAPE_MN", true, nullptr},
    {254, 4, L"SHAPE_AM", true, L"lSHAPE_AMN"},
    {255, 4, L"SHAPE_MD", true, nullptr},
    {256, 4, L"SHAPE_RA", true, nullptr},
    {257, 4, L"SHAPE_SD", true, nullptr},
    {258, 4, L"SHAPE_CV", true, nullptr},
    {259, 4, L"FRAC_MN", true, nullptr},
    {260, 4, L"FRAC_AM", true, L"lFRAC_AMN"},
    {261, 4, L"FRAC_MD", true, nullptr},
    {262, 4, L"FRAC_RA", true, nullptr},
    {263, 4, L"FRAC_SD", true, nullptr},
    {264, 4, L"FRAC_CV", true, nullptr},
    {265, 4, L"PARA_MN", true, L"lPARATIO_MN"},
    {266, 4, L"PARA_AM", true, L"lPARATIO_AMN"},
    {267, 4, L"PARA_MD", true, L"lPARATIO_MD"},
    {268, 4, L"PARA_RA", true, L"lPARATIO_RA"},
    {269, 4, L"PARA_SD", true, L"lPARATIO_SD"},
    {270, 4, L"PARA_CV", true, L"lPARATIO_CV"},
    {277, 4, L"CIRCLE_MN", true, L"lSQUARE_MN"},
    {278, 4, L"CIRCLE_AM", true, L"lSQUARE_AMN"},
    {279, 4, L"CIRCLE_MD", true, L"lSQUARE_MD"},
    {280, 4, L"CIRCLE_RA", true, L"lSQUARE_RA"},
    {281, 4, L"CIRCLE_SD", true, L"lSQUARE_SD"},
    {282, 4, L"CIRCLE_CV", true, L"lSQUARE_CV"},
    {283, 4, L"CONTIG_MN", true, nullptr},
    {284, 4, L"CONTIG_AM", true, L"lCONTIG_AMN"},
    {285, 4, L"CONTIG_MD", true, nullptr},
    {286, 4, L"CONTIG_RA", true, nullptr},
    {287, 4, L"CONTIG_SD", true, nullptr},
    {288, 4, L"CONTIG_CV", true, nullptr},
    {289, 4, L"PAFRAC", true, nullptr},
    {290, 4, L"TCA", true, nullptr},
    {291, 4, L"CPLAND", true, nullptr},
    {292, 4, L"NDCA", true, nullptr},
    {293, 4, L"DCAD", true, nullptr},
    {294, 4, L"CORE_MN", true, nullptr},
    {295, 4, L"CORE_AM", true, L"lCORE_AMN"},
    {296, 4, L"CORE_MD", true, nullptr},
    {297, 4, L"CORE_RA", true, nullptr},
    {298, 4, L"CORE_SD", true, nullptr},
    {299, 4, L"CORE_CV", true, nullptr},
    {300, 4, L"DCORE_MN", true, nullptr},
    {301, 4, L"DCORE_AM", true, L"lDCORE_AMN"},
    {302, 4, L"DCORE_MD", true, nullptr},
    {303, 4, L"DCORE_RA", true, nullptr},
    {304, 4, L"DCORE_SD", true, nullptr},
    {305, 4, L"DCORE_CV", true, nullptr},
    {306, 4, L"CAI_MN", true, nullptr},
    {307, 4, L"CAI_AM", true, L"lCAI_AMN"},
    {308, 4, L"CAI_MD", true, nullptr},
    {309, 4, L"CAI_RA", true, nullptr},
    {310, 4, L"CAI_SD", true, nullptr},
    {311, 4, L"CAI_CV", true, nullptr},
    {324, 4, L"PROX_MN", true, nullptr},
    {325, 4, L"PROX_AM", true, L"lPROX_AMN"},
    {326, 4, L"PROX_MD", true, nullptr},
    {327, 4, L"PROX_RA", true, nullptr},
    {328, 4, L"PROX_SD", true, nullptr},
    {329, 4, L"PROX_CV", true, nullptr},
    {330, 4, L"SIMI_MN", true, L"lSIMILAR_MN"},
    {331, 4, L"SIMI_AM", true, L"lSIMILAR_AMN"},
    {332, 4, L"SIMI_MD", true, L"lSIMILAR_MD"},
    {333, 4, L"SIMI_RA", true, L"lSIMILAR_RA"},
    {334, 4, L"SIMI_SD", true, L"lSIMILAR_SD"},
    {335, 4, L"SIMI_CV", true, L"lSIMILAR_CV"},
    {336, 4, L"ENN_MN", true, nullptr},
    {337, 4, L"ENN_AM", true, L"lENN_AMN"},
    {338, 4, L"ENN_MD", true, nullptr},
    {339, 4, L"ENN_RA", true, nullptr},
    {340, 4, L"ENN_SD", true, nullptr},
    {341, 4, L"ENN_CV", true, nullptr},
    {348, 4, L"CWED", true, nullptr},
    {349, 4, L"TECI", true, nullptr},
    {350, 4, L"ECON_MN", true, L"lEDGECON_MN"},
    {351, 4, L"ECON_AM", true, L"lEDGECON_AMN"},
    {352, 4, L"ECON_MD", true, L"lEDGECON_MD"},
    {353, 4, L"ECON_RA", true, L"lEDGECON_RA"},
    {354, 4, L"ECON_SD", true, L"lEDGECON_SD"},
    {355, 4, L"ECON_CV", true, L"lEDGECON_CV"},
    {356, 4, L"CONTAG", true, nullptr},
    {357, 4, L"PLADJ", true, nullptr},
    {358, 4, L"IJI", true, nullptr},
    {359, 4, L"CONNECT", true, L"lCONNECTANCE"},
    {360, 4, L"COHESION", true, nullptr},
    {361, 4, L"CONNECTEDNESS", true, nullptr},
    {362, 4, L"DIVISION", true, nullptr},
    {363, 4, L"MESH", true, nullptr},
    {364, 4, L"SPLIT", true, nullptr},
    {365, 4, L"PR", true, nullptr},
    {366, 4, L"PRD", true, nullptr},
    {367, 4, L"RPR", true, nullptr},
    {368, 4, L"SHDI", true, nullptr},
    {369, 4, L"SIDI", true, nullptr},
    {370, 4, L"MSIDI", true, nullptr},
    {371, 4, L"SHEI", true, nullptr},
    {372, 4, L"SIEI", true, nullptr},
    {373, 4, L"MSIEI", true, nullptr},
    {374, 3, L"AI", true, nullptr},
    {375, 4, L"AI", true, nullptr},
    {376, 3, L"NLSI", true, nullptr},
    {377, 1, L"CONNECTEDNESS", true, nullptr},
    {378, 1, L"SIMILARITY", true, nullptr},
};

// Id -> plain acronym, shared by every catalogue of the process.
std::map<int32_t, std::wstring>& AcronymMap() {
    // A function-local static, built on first call and shared by every CMetrics and by the free
    // functions below.
    static std::map<int32_t, std::wstring> map;
    return map;
}

const wchar_t* LevelPrefix(int32_t level) {
    switch (level) {
        case mlCell: return L"x";
        case mlPatch: return L"p";
        case mlClass: return L"c";
        case mlLandscape: return L"l";
        // An unknown level gets no prefix, leaving the plain acronym.
        default: return L"";
    }
}

}  // namespace

// Delegates to IdOrIndexToPlace with METRIC_ID_BASE. Every CMetrics lookup uses the result as a
// slot of m_Metrics.
int32_t get_MetricIndex(int32_t id_or_index) { return IdOrIndexToPlace(id_or_index, METRIC_ID_BASE); }

std::wstring get_MetricAcronym(int32_t metric_id) {
    const auto& map = AcronymMap();
    const auto it = map.find(metric_id);
    // The map is filled only by building a catalogue, so before any CMetrics exists every id gives
    // BAD_ID_VALUE. The answer carries no level prefix: slots 1, 99 and 233 all read LID.
    return it == map.end() ? std::wstring(BAD_ID_VALUE) : it->second;
}

// Returns a reference to the shared map itself; later catalogues add only keys it lacks.
const std::map<int32_t, std::wstring>& get_MetricAcronymMap() { return AcronymMap(); }

class CParameter_Metric : public IParameter_Metric {
public:
    CParameter_Metric(int32_t index, int32_t level, const std::wstring& prefixed, const std::wstring& acronym,
                      bool flag)
        : m_Index(index), m_PrefixedAcronym(prefixed), m_Acronym(acronym), m_Level(level), m_Flag(flag) {}

    int32_t get_Index() const override { return m_Index; }
    std::wstring get_PrefixedAcronym() const override { return m_PrefixedAcronym; }
    std::wstring get_Acronym() const override { return m_Acronym; }
    int32_t get_Level() const override { return m_Level; }
    bool is_Selected() const override { return m_Selected; }
    bool get_Flag() const override { return m_Flag; }
    // Same answer as is_Selected: held by either source.
    bool is_SelectedAny() const override { return m_Selected; }
    // True only while the first source holds the selection. A metric held by the second source
    // alone reads false here.
    bool is_SelectedFirst() const override { return m_Selected && m_FirstSource; }
    void get_Selection(bool& selected, bool& first_source) const override {
        selected = m_Selected;
        first_source = m_FirstSource;
    }

    // Selection is kept from two sources. Switching on sets the caller's source; switching off
    // clears it and keeps the selection if the other source still holds it. Trace: first on, then
    // second on, then first off leaves the metric selected, and second off clears it. Switching
    // off an unselected metric changes nothing.
    void set_Selected(bool on, bool first_source) override {
        if (on != m_Selected) {
            // The tracker is told before the change whenever the requested state differs from the
            // current one. This includes an off request that the other source then keeps; a null
            // tracker is skipped.
            auto tracker = get_ChangeTracker();
            if (tracker) tracker->NotifyChange(true);
        }
        if (on) {
            m_Selected = true;
            (first_source ? m_FirstSource : m_SecondSource) = true;
        } else if (m_Selected) {
            (first_source ? m_FirstSource : m_SecondSource) = false;
            // With first_source false, this reads m_FirstSource, the other source.
            m_Selected = first_source ? m_SecondSource : m_FirstSource;
        }
    }

private:
    int32_t m_Index;
    std::wstring m_PrefixedAcronym;
    std::wstring m_Acronym;
    int32_t m_Level;
    // set_Selected keeps this equal to m_FirstSource or m_SecondSource.
    bool m_Selected = false;
    bool m_Flag;
    // Which sources hold the selection; only set_Selected writes them.
    bool m_FirstSource = false;
    bool m_SecondSource = false;
};

class CMetrics : public IMetrics {
public:
    CMetrics() { build_MetricCatalogue(); }

    bool get_Modified() const override { return m_Modified; }

    // Matches prefixed acronyms and aliases exactly as stored, by std::map's ordering of wstring.
    bool is_ValidName(std::wstring name) const override { return m_NameMap.count(name) != 0; }

    bool is_ValidID(int32_t id) const override {
        // Ids map straight onto the catalogue's slots; an empty slot is no id.
        if (id < METRIC_ID_BASE) return false;
        // An id in a gap of the table, such as METRIC_ID_BASE + 34, finds a null slot and is
        // invalid.
        return entry(id - METRIC_ID_BASE) != nullptr;
    }

    int32_t get_SelectedCount(int32_t level, bool first_only) const override {
        int32_t count = 0;
        for (const auto& metric : m_Metrics) {
            // Empty slots and metrics of other levels are skipped.
            if (!metric || metric->get_Level() != level) continue;
            if (first_only ? metric->is_SelectedFirst() : metric->is_SelectedAny()) ++count;
        }
        return count;
    }

    // Selection made here always goes through the first source.
    int32_t set_Selected(int32_t id, bool on) override {
        const int32_t idx = get_MetricIndex(id);
        IParameter_Metric* metric = entry(idx);
        // A bad id or empty slot returns vlmBadMetricId and leaves m_Modified as it was.
        if (!metric) return vlmBadMetricId;
        try {
            metric->set_Selected(on, true);
        } catch (...) {
            // An exception from the metric, such as from its change tracker, is reported as a bad
            // id, and m_Modified is left unset.
            return vlmBadMetricId;
        }
        // Set on every successful call, even when the state did not change.
        m_Modified = true;
        return vlmSuccess;
    }

    int32_t get_Selected(int32_t id, bool& selected) const override {
        const int32_t idx = get_MetricIndex(id);
        // Cleared first, so that a failing call reports the metric as unselected.
        selected = false;
        const IParameter_Metric* metric = entry(idx);
        if (!metric) return vlmBadMetricId;
        try {
            bool any = false, first = false;
            metric->get_Selection(any, first);
            // True only when the metric is selected and held by the first source. This matches
            // is_SelectedFirst, not is_Selected.
            selected = any && first;
        } catch (...) {
            return vlmBadMetricId;
        }
        return vlmSuccess;
    }

    int32_t get_FirstID() const override { return METRIC_ID_BASE; }
    // One past the last slot, not past the last table id, so the range in between may hold empty
    // slots.
    int32_t get_EndID() const override { return METRIC_ID_BASE + static_cast<int32_t>(m_Metrics.size()); }

    std::shared_ptr<IParameter_Metric> get_Metric(int32_t id) const override {
        const int32_t idx = get_MetricIndex(id);
        // An index past the slots gives null; an empty slot also gives null, since it holds
        // nullptr.
        if (idx >= static_cast<int32_t>(m_Metrics.size())) return nullptr;
        return m_Metrics[static_cast<size_t>(idx)];
    }

    int32_t get_IDOf(std::wstring name) const override {
        const auto it = m_NameMap.find(name);
        // Gives -1 for a name that is neither a prefixed acronym nor an alias.
        return it == m_NameMap.end() ? -1 : it->second;
    }

    // Returns a copy of the shared map as it stands at the call.
    std::map<int32_t, std::wstring> get_AcronymMap() const override { return AcronymMap(); }

    bool is_Selected(int32_t id) const override {
        const int32_t idx = get_MetricIndex(id);
        // Slot 0 has no row, so a valid id maps above it. Without asserts, entry() still bounds
        // the index, and a bad one gives false.
        assert((idx > 0) && (idx < static_cast<int32_t>(m_Metrics.size())) &&
               "(metric_idx > 0) && (metric_idx < m_Metrics.size())");
        const IParameter_Metric* metric = entry(idx);
        return metric ? metric->is_SelectedAny() : false;
    }

    bool is_SelectedFirst(int32_t id) const override {
        const int32_t idx = get_MetricIndex(id);
        assert((idx > 0) && (idx < static_cast<int32_t>(m_Metrics.size())) &&
               "(metric_idx > 0) && (metric_idx < m_Metrics.size())");
        const IParameter_Metric* metric = entry(idx);
        return metric ? metric->is_SelectedFirst() : false;
    }

    std::wstring get_NameOf(int32_t id) const override {
        const int32_t idx = get_MetricIndex(id);
        const IParameter_Metric* metric = entry(idx);
        // Gives the level-prefixed name: the class row AREA_AM reads cAREA_AM, never its alias
        // cAREA_AMN. An unknown id gives BAD_ID_VALUE.
        return metric ? metric->get_PrefixedAcronym() : std::wstring(BAD_ID_VALUE);
    }

    const std::vector<int32_t>& get_IDList() const override { return m_IDList; }

private:
    void build_MetricCatalogue() {
        dbg_Checkpoint(5101);
        m_Modified = false;
        m_IDList.clear();
        m_NameMap.clear();
        // Every slot starts empty and each row fills only its own. Indexes missing from the table,
        // such as 34 to 38 and 64 to 73, stay null.
        m_Metrics.assign(METRIC_SLOT_COUNT, nullptr);
        auto& acronyms = AcronymMap();
        for (const auto& row : kMetricTable) {
            const int32_t id = METRIC_ID_BASE + row.index;
            // The level prefix plus the acronym: the landscape row CONTAG becomes lCONTAG.
            const std::wstring prefixed = std::wstring(LevelPrefix(row.level)) + row.acronym;
            m_Metrics[static_cast<size_t>(row.index)] =
                std::make_shared<CParameter_Metric>(row.index, row.level, prefixed, row.acronym, row.flag);
            // Filled in table order, so the ids are ascending.
            m_IDList.push_back(id);
            // The prefixed name and any alias both map to the id, so pCIRCLE and pSQUARE both
            // resolve to METRIC_ID_BASE + 39.
            m_NameMap[prefixed] = id;
            if (row.alias) m_NameMap[row.alias] = id;
            // Later catalogues store the very same pairs: leave present keys
            // untouched so that readers on another thread never see a write.
            acronyms.emplace(id, row.acronym);
        }
    }

    // The entry of a slot, or null for an empty slot or an index past the slots.
    IParameter_Metric* entry(int32_t idx) const {
        // Guards both ends, so callers may pass any int32_t, negative included.
        if (idx < 0 || idx >= static_cast<int32_t>(m_Metrics.size())) return nullptr;
        return m_Metrics[static_cast<size_t>(idx)].get();
    }

    bool m_Modified = false;
    // The ids of the filled slots, in ascending order.
    std::vector<int32_t> m_IDList;
    // Maps prefixed acronyms and aliases to ids.
    std::map<std::wstring, int32_t> m_NameMap;
    // Indexed by slot, with nullptr for a slot that no row fills.
    std::vector<std::shared_ptr<IParameter_Metric>> m_Metrics;
};

// Each call builds a new catalogue with nothing selected and m_Modified false.
std::shared_ptr<IMetrics> create_Metrics() { return std::make_shared<CMetrics>(); }

}  // namespace vlm
