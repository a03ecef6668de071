// The patch and class metric pages, driven through their real controls:
// every box of every page selects its own metric (table-driven over each
// page's box-to-metric map), the selection buttons, refresh by update hint,
// the parameter lines and their dialogs.

#include <array>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/scrolwin.h>

#include "support/gui_test_main.h"
#include "support/model_stub.h"

#include "dlg_small.h"
#include "notebooks.h"
#include "pnl_classaggregation.h"
#include "pnl_classareaedge.h"
#include "pnl_classcontrast.h"
#include "pnl_classcorearea.h"
#include "pnl_classshape.h"
#include "pnl_metricframe.h"
#include "pnl_patchaggregation.h"
#include "pnl_patchareaedge.h"
#include "pnl_patchcontrast.h"
#include "pnl_patchcorearea.h"
#include "pnl_patchshape.h"
#include "vlm_core/model_cat.h"

namespace {

// One metric check box as the page's description gives it.
struct BoxSpec
{
    // The window name that FindByName matches exactly, so a leading blank that the page's control
    // carries has to appear here too.
    const wchar_t* name;
    // The window id the box must carry. On ClassContrast and ClassAggregation several boxes carry
    // 10000, so the id cannot pick one of them out; each box is located by its name and only
    // checked against this id.
    int control_id;
    // The id the page passes to TrySetMetricSelected for this box. ExpectedWrites pairs it with
    // the box's state in table order and compares the whole vector with the recorded writes, so
    // each table's row order has to match the order in which its page writes its metrics.
    int metric_id;
};

// PatchAreaEdge: 15 boxes
const std::vector<BoxSpec> kPatchAreaEdgeMap = {
    {L"IDC_CHECK_AREA", 10100, 10004},
    {L"IDC_CHECK_AREA_CSD", 10114, 10005},
    {L"IDC_CHECK_AREA_CPS", 10115, 10006},
    {L"IDC_CHECK_AREA_LSD", 10141, 10007},
    {L"IDC_CHECK_AREA_LPS", 10172, 10008},
    {L"IDC_CHECK_PERIM", 10101, 10009},
    {L"IDC_CHECK_PERIM_CSD", 10116, 10010},
    {L"IDC_CHECK_PERIM_CPS", 10123, 10011},
    {L"IDC_CHECK_PERIM_LSD", 10173, 10012},
    {L"IDC_CHECK_PERIM_LPS", 10174, 10013},
    {L"IDC_CHECK_GYRATE_CSD", 10138, 10015},
    {L"IDC_CHECK_GYRATE_CPS", 10139, 10016},
    {L"IDC_CHECK_GYRATE_LSD", 10175, 10017},
    {L"IDC_CHECK_GYRATE_LPS", 10176, 10018},
    {L"IDC_CHECK_GYRATE", 10102, 10014},
};
// PatchShape: 25 boxes
const std::vector<BoxSpec> kPatchShapeMap = {
    {L"IDC_CHECK_PARA", 10237, 10019},
    {L"IDC_CHECK_PARA_CSD", 10246, 10020},
    {L"IDC_CHECK_PARA_CPS", 10247, 10021},
    {L"IDC_CHECK_PARA_LSD", 10271, 10022},
    {L"IDC_CHECK_PARA_LPS", 10273, 10023},
    {L"IDC_CHECK_SHAPE", 10238, 10024},
    {L"IDC_CHECK_SHAPE_CSD", 10248, 10025},
    {L"IDC_CHECK_SHAPE_CPS", 10249, 10026},
    {L"IDC_CHECK_SHAPE_LSD", 10298, 10027},
    {L"IDC_CHECK_SHAPE_LPS", 10299, 10028},
    {L"IDC_CHECK_FRAC", 10239, 10029},
    {L"IDC_CHECK_FRAC_CSD", 10250, 10030},
    {L"IDC_CHECK_FRAC_CPS", 10251, 10031},
    {L"IDC_CHECK_FRAC_LSD", 10300, 10032},
    {L"IDC_CHECK_FRAC_LPS", 10301, 10033},
    {L" IDC_CHECK_CIRCLE", 10241, 10039},
    {L"IDC_CHECK_CIRCLE_CSD", 10264, 10040},
    {L"IDC_CHECK_CIRCLE_CPS", 10265, 10041},
    {L"IDC_CHECK_CIRCLE_LSD", 10308, 10042},
    {L"IDC_CHECK_CIRCLE_LPS", 10309, 10043},
    {L"IDC_CHECK_CONTIG", 10242, 10044},
    {L"IDC_CHECK_CONTIG_CSD", 10266, 10045},
    {L"IDC_CHECK_CONTIG_CPS", 10267, 10046},
    {L"IDC_CHECK_CONTIG_LSD", 10313, 10047},
    {L"IDC_CHECK_CONTIG_LPS", 10315, 10048},
};
// PatchCoreArea: 15 boxes
const std::vector<BoxSpec> kPatchCoreAreaMap = {
    {L"IDC_CHECK_CORE", 10365, 10049},
    {L"IDC_CHECK_CORE_CSD", 10373, 10050},
    {L"IDC_CHECK_CORE_CPS", 10374, 10051},
    {L"IDC_CHECK_CORE_LSD", 10386, 10052},
    {L"IDC_CHECK_CORE_LPS", 10387, 10053},
    {L"IDC_CHECK_NCORE_CSD", 10375, 10055},
    {L"IDC_CHECK_NCORE_CPS", 10376, 10056},
    {L"IDC_CHECK_NCORE_LSD", 10388, 10057},
    {L"IDC_CHECK_NCORE_LPS", 10389, 10058},
    {L"IDC_CHECK_CAI_CSD", 10377, 10060},
    {L"IDC_CHECK_CAI_CPS", 10378, 10061},
    {L"IDC_CHECK_CAI_LSD", 10390, 10062},
    {L"IDC_CHECK_CAI_LPS", 10391, 10063},
    {L"IDC_CHECK_NCORE", 10366, 10054},
    {L"IDC_CHECK_CAI", 10367, 10059},
};
// PatchContrast: 5 boxes
const std::vector<BoxSpec> kPatchContrastMap = {
    {L"IDC_CHECK_EDGE", 10451, 10094},
    {L"IDC_CHECK_EDGECPS", 10462, 10096},
    {L"IDC_CHECK_EDGECSD", 10453, 10095},
    {L"IDC_CHECK_EDGELPS", 10464, 10098},
    {L"IDC_CHECK_EDGELSD", 10463, 10097},
};
// PatchAggregation: 15 boxes
const std::vector<BoxSpec> kPatchAggregationMap = {
    {L"IDC_CHECK_PROX", 10413, 10074},
    {L"IDC_CHECK_PROX_CSD", 10421, 10075},
    {L"IDC_CHECK_PROX_CPS", 10422, 10076},
    {L"IDC_CHECK_PROX_LSD", 10425, 10077},
    {L"IDC_CHECK_PROX_LPS", 10426, 10078},
    {L"IDC_CHECK_SIMI", 10414, 10079},
    {L"IDC_CHECK_SIMI_CSD", 10423, 10080},
    {L"IDC_CHECK_SIMI_CPS", 10424, 10081},
    {L"IDC_CHECK_SIMI_LSD", 10427, 10082},
    {L"IDC_CHECK_SIMI_LPS", 10428, 10083},
    {L" IDC_CHECK_ENN", 10431, 10084},
    {L"IDC_CHECK_ENN_CSD", 10433, 10085},
    {L"IDC_CHECK_ENN_CPS", 10434, 10086},
    {L"IDC_CHECK_ENN_LSD", 10437, 10087},
    {L"IDC_CHECK_ENN_LPS", 10438, 10088},
};
// ClassAreaEdge: 17 boxes
const std::vector<BoxSpec> kClassAreaEdgeMap = {
    {L"IDC_CHECK_PLAND", 10038, 10102},
    {L"IDC_CHECK_LPI", 10040, 10105},
    {L"IDC_CHECK_EDGE", 10057, 10106},
    {L"IDC_CHECK_ED", 10070, 10107},
    {L"IDC_CHECK_PA_MN", 10112, 10109},
    {L"IDC_CHECK_PA_AMN", 10118, 10110},
    {L"IDC_CHECK_PA_MD", 10121, 10111},
    {L"IDC_CHECK_PA_RA", 10125, 10112},
    {L"IDC_CHECK_PA_SD", 10128, 10113},
    {L"IDC_CHECK_PA_CV", 10131, 10114},
    {L"Total Area", 10037, 10101},
    {L"IDC_CHECK_GYRATE_MN", 10113, 10115},
    {L"IDC_CHECK_GYRATE_AMN", 10119, 10116},
    {L"IDC_CHECK_GYRATE_MD", 10122, 10117},
    {L"IDC_CHECK_GYRATE_RA", 10126, 10118},
    {L"IDC_CHECK_GYRATE_SD", 10129, 10119},
    {L"IDC_CHECK_GYRATE_CV", 10132, 10120},
};
// ClassShape: 31 boxes
const std::vector<BoxSpec> kClassShapeMap = {
    {L"IDC_CHECK_PARA_MN", 10154, 10133},
    {L"IDC_CHECK_PARA_AM", 10155, 10134},
    {L"IDC_CHECK_PARA_MD", 10156, 10135},
    {L"IDC_CHECK_PARA_RA", 10157, 10136},
    {L"IDC_CHECK_PARA_SD", 10158, 10137},
    {L"IDC_CHECK_PARA_CV", 10159, 10138},
    {L"IDC_CHECK_SHAPE_MN", 10160, 10121},
    {L"IDC_CHECK_SHAPE_AM", 10161, 10122},
    {L"IDC_CHECK_SHAPE_MD", 10162, 10123},
    {L"IDC_CHECK_SHAPE_RA", 10163, 10124},
    {L"IDC_CHECK_SHAPE_SD", 10164, 10125},
    {L"IDC_CHECK_SHAPE_CV", 10165, 10126},
    {L"IDC_CHECK_FRAC_MN", 10166, 10127},
    {L"IDC_CHECK_FRAC_AM", 10167, 10128},
    {L"IDC_CHECK_FRAC_MD", 10168, 10129},
    {L"IDC_CHECK_FRAC_RA", 10169, 10130},
    {L"IDC_CHECK_FRAC_SD", 10170, 10131},
    {L"IDC_CHECK_FRAC_CV", 10171, 10132},
    {L"IDC_CHECK_CIRCLE_MN", 10180, 10145},
    {L"IDC_CHECK_CIRCLE_AM", 10181, 10146},
    {L"IDC_CHECK_CIRCLE_MD", 10182, 10147},
    {L"IDC_CHECK_CIRCLE_RA", 10183, 10148},
    {L"IDC_CHECK_CIRCLE_SD", 10184, 10149},
    {L"IDC_CHECK_CIRCLE_CV", 10185, 10150},
    {L"IDC_CHECK_CONTIG_MN", 10187, 10151},
    {L"IDC_CHECK_CONTIG_AM", 10188, 10152},
    {L"IDC_CHECK_CONTIG_MD", 10189, 10153},
    {L"IDC_CHECK_CONTIG_RA", 10190, 10154},
    {L"IDC_CHECK_CONTIG_SD", 10191, 10155},
    {L"IDC_CHECK_CONTIG_CV", 10192, 10156},
    {L" IDC_CHECK_PAFRAC", 10097, 10157},
};
// ClassCoreArea: 22 boxes
const std::vector<BoxSpec> kClassCoreAreaMap = {
    {L" IDC_CHECK_CPLAND", 10196, 10159},
    {L"IDC_CHECK_TCA", 10195, 10158},
    {L"IDC_CHECK_NDCA", 10197, 10160},
    {L"IDC_CHECK_DCAD", 10198, 10161},
    {L"IDC_CHECK_CORE_MN", 10206, 10162},
    {L"IDC_CHECK_CORE_AM", 10207, 10163},
    {L"IDC_CHECK_CORE_MD", 10208, 10164},
    {L"IDC_CHECK_CORE_RA", 10209, 10165},
    {L"IDC_CHECK_CORE_SD", 10210, 10166},
    {L"IDC_CHECK_CORE_CV", 10211, 10167},
    {L"IDC_CHECK_DCORE_MN", 10212, 10168},
    {L"IDC_CHECK_DCORE_AM", 10213, 10169},
    {L"IDC_CHECK_DCORE_MD", 10214, 10170},
    {L"IDC_CHECK_DCORE_RA", 10215, 10171},
    {L"IDC_CHECK_DCORE_SD", 10216, 10172},
    {L"IDC_CHECK_DCORE_CV", 10217, 10173},
    {L"IDC_CHECK_CAI_MN", 10218, 10174},
    {L"IDC_CHECK_CAI_AM", 10219, 10175},
    {L"IDC_CHECK_CAI_MD", 10220, 10176},
    {L"IDC_CHECK_CAI_RA", 10221, 10177},
    {L"IDC_CHECK_CAI_SD", 10222, 10178},
    {L"IDC_CHECK_CAI_CV", 10223, 10179},
};
// ClassContrast: 8 boxes
const std::vector<BoxSpec> kClassContrastMap = {
    {L"IDC_CHECK_ECON_MN", 10316, 10218},
    {L"IDC_CHECK_ECON_AM", 10317, 10219},
    {L"IDC_CHECK_ECON_MD", 10318, 10220},
    {L"IDC_CHECK_ECON_RA", 10319, 10221},
    {L"IDC_CHECK_ECON_SD", 10320, 10222},
    {L"IDC_CHECK_ECON_CV", 10321, 10223},
    {L"IDC_CHECK_CWED", 10312, 10216},
    {L"ID_CHECK_TECI", 10000, 10217},
};
// ClassAggregation: 31 boxes
const std::vector<BoxSpec> kClassAggregationMap = {
    {L"IDC_CHECK_CLUMPY", 10333, 10224},
    {L" IDC_CHECK_PLADJ", 10334, 10225},
    {L"IDC_CHECK_AI", 10343, 10374},
    {L"IDC_CHECK_PROX_MN", 10280, 10192},
    {L"IDC_CHECK_PROX_AM", 10281, 10193},
    {L"IDC_CHECK_PROX_MD", 10282, 10194},
    {L"IDC_CHECK_PROX_RA", 10283, 10195},
    {L"IDC_CHECK_PROX_SD", 10284, 10196},
    {L"IDC_CHECK_PROX_CV", 10285, 10197},
    {L"IDC_CHECK_SIMI_MN", 10286, 10198},
    {L"IDC_CHECK_SIMI_AM", 10287, 10199},
    {L"IDC_CHECK_SIMI_MD", 10288, 10200},
    {L"IDC_CHECK_SIMI_RA", 10289, 10201},
    {L"IDC_CHECK_SIMI_SD", 10290, 10202},
    {L"IDC_CHECK_SIMI_CV", 10291, 10203},
    {L"IDC_CHECK_NNE_MN", 10292, 10204},
    {L"IDC_CHECK_NNE_AM", 10293, 10205},
    {L"IDC_CHECK_NNE_MD", 10294, 10206},
    {L"IDC_CHECK_NNE_RA", 10295, 10207},
    {L"IDC_CHECK_NNE_SD", 10296, 10208},
    {L"IDC_CHECK_NNE_CV", 10297, 10209},
    {L"ID_CHK_IJI", 10000, 10226},
    {L"ID_CHECK_NP", 10471, 10103},
    {L"ID_CHECK_PD", 10036, 10104},
    {L"IDC_CHECK_DIVISION", 10355, 10230},
    {L"IDC_CHECK_MESH", 10357, 10231},
    {L"IDC_CHECK_SPLIT", 10356, 10232},
    {L"IDC_CHECK_COHESION", 10346, 10228},
    {L"ID_CHECK_CONNECT", 10000, 10227},
    {L"IDC_CHECK_LSI", 10039, 10108},
    {L"IDC_CHECK_NLSI", 10041, 10376},
};

// A model that records the order of the selection writes and numeric writes.
class RecordingModel : public vlmtest::ModelStub
{
public:
    // Each TrySetMetricSelected call, as id and value, in call order. Tests compare it as a whole
    // vector, so the order and any repeat both count.
    std::vector<std::pair<int32_t, bool>> writes;
    // Both set_Numeric and set_NumericInt land here, the integer widened to double. A count of
    // numeric writes therefore covers either kind.
    std::vector<std::pair<int32_t, double>> numeric_writes;

    // The call is recorded first and then handed to the stub, so the stub's selected set still
    // follows every write. The stub's return code passes through unchanged.
    int32_t TrySetMetricSelected(int32_t id, bool on) override
    {
        writes.emplace_back(id, on);
        return ModelStub::TrySetMetricSelected(id, on);
    }
    // Records the write, then stores it in the stub's numerics, which the pages read back when
    // they refresh.
    void set_Numeric(int32_t id, double v) override
    {
        numeric_writes.emplace_back(id, v);
        ModelStub::set_Numeric(id, v);
    }
    // Goes into the same list as the real writes, so tests do not tell the two setters apart.
    void set_NumericInt(int32_t id, int32_t v) override
    {
        numeric_writes.emplace_back(id, v);
        ModelStub::set_NumericInt(id, v);
    }
};

// Stands for the main view: records refresh requests and passes them on to
// the pages it knows, with itself as root (as the view does).
class FanOutRoot : public vlm::IUpdateableWND
{
public:
    // Each hint the root was sent, in order. A page that reports a change through its root adds
    // one entry, which is how the tests learn which hint a change sent.
    std::vector<int> hints;
    std::vector<vlm::IUpdateableWND*> pages;
    // The caller argument is ignored. The hint is recorded before it is forwarded to every page in
    // list order.
    void UpdateFromModel(vlm::IUpdateableWND*, int hint) override
    {
        hints.push_back(hint);
        for (auto* page : pages)
            page->UpdateFromModel(this, hint);
    }
    // Commit and attach do nothing: the root only needs to receive and pass on refreshes.
    void CommitToModel() override {}
    void AttachModel(std::shared_ptr<vlm::IModel_CAT>) override {}
};

// One page seen two ways: as a window, for lookups and events, and as the updater interface, for
// UpdateFromModel and CommitToModel. MakePage fills both from the same object.
struct PageHandle
{
    wxWindow* window = nullptr;
    vlm::IUpdateableWND* updater = nullptr;
};

// Builds a page of type P with its model attached. Create is given the parent, so the frame owns
// the page and frees it when the frame is destroyed.
template <class P>
PageHandle MakePage(wxWindow* parent, std::shared_ptr<vlm::IModel_CAT> model, int id, long style)
{
    auto* page = new P();
    // The model is attached before Create, the same order the notebook test uses for the
    // notebooks.
    page->AttachModel(model);
    page->Create(parent, id, wxDefaultPosition, wxDefaultSize, style);
    return {page, page};
}

struct PageCase
{
    // Names the test instance. With "CPNL_" before it and "BASE" after it, it also gives the
    // layout class that is looked up, e.g. "PatchShape" gives "CPNL_PatchShapeBASE".
    const char* label;
    // Builds the page on the given parent with the given model; each entry wraps MakePage with
    // that page's own id and border style.
    PageHandle (*make)(wxWindow*, std::shared_ptr<vlm::IModel_CAT>);
    // The name the page window itself must carry.
    const wchar_t* form;
    // Name of the scrolled window that holds the page's table of boxes; scrolled_id below is the
    // id it must carry.
    const wchar_t* scrolled;
    int scrolled_id;
    // Ids of the select-all, deselect-all and invert buttons, in the index order that Button uses.
    std::array<int, 3> selection_ids;
    const std::vector<BoxSpec>* map;
    // True when every box of the page must carry a tool tip, false when none may carry one.
    bool tool_tips;
};

// Used by nine of the ten pages; kAreaEdgeIds below is used by ClassAreaEdge alone.
const std::array<int, 3> kCommonIds = {10342, 10054, 10043};
const std::array<int, 3> kAreaEdgeIds = {10134, 10135, 10136};

// Patch pages are built without a border and class pages sunken. The page ids are the same ones
// the aggregation fixtures use (10409, 10257), and the notebook test expects 10409 for the patch
// aggregation page as well.
const PageCase kPages[] = {
    {"PatchAreaEdge", [](wxWindow* p, std::shared_ptr<vlm::IModel_CAT> m) { return MakePage<vlm::CPNL_PatchAreaEdge>(p, m, 10098, wxBORDER_NONE); },
     L"ID_CPNL_PATCH_AREA_EDGE", L"ID_SCROLLEDWINDOW3", 10006, kCommonIds, &kPatchAreaEdgeMap, true},
    {"PatchShape", [](wxWindow* p, std::shared_ptr<vlm::IModel_CAT> m) { return MakePage<vlm::CPNL_PatchShape>(p, m, 10235, wxBORDER_NONE); },
     L"ID_CPNL_PATCH_SHAPE", L"ID_SCROLLEDWINDOW4", 10007, kCommonIds, &kPatchShapeMap, true},
    {"PatchCoreArea", [](wxWindow* p, std::shared_ptr<vlm::IModel_CAT> m) { return MakePage<vlm::CPNL_PatchCoreArea>(p, m, 10363, wxBORDER_NONE); },
     L"ID_CPNL_PATCH_CORE_AREA", L"ID_SCROLLEDWINDOW5", 10011, kCommonIds, &kPatchCoreAreaMap, true},
    {"PatchContrast", [](wxWindow* p, std::shared_ptr<vlm::IModel_CAT> m) { return MakePage<vlm::CPNL_PatchContrast>(p, m, 10449, wxBORDER_NONE); },
     L"ID_CPNL_PATCH_CONTRAST", L"ID_SCROLLEDWINDOW6", 10092, kCommonIds, &kPatchContrastMap, true},
    {"PatchAggregation", [](wxWindow* p, std::shared_ptr<vlm::IModel_CAT> m) { return MakePage<vlm::CPNL_PatchAggregation>(p, m, 10409, wxBORDER_NONE); },
     L"ID_CPNL_PATCH_AGGREGATION", L"ID_SCROLLEDWINDOW7", 10478, kCommonIds, &kPatchAggregationMap, false},
    {"ClassAreaEdge", [](wxWindow* p, std::shared_ptr<vlm::IModel_CAT> m) { return MakePage<vlm::CPNL_ClassAreaEdge>(p, m, 10031, wxBORDER_SUNKEN); },
     L"ID_CPNL_CLASS_AREA_EDGE", L"ID_SCROLLEDWINDOW", 10034, kAreaEdgeIds, &kClassAreaEdgeMap, false},
    {"ClassShape", [](wxWindow* p, std::shared_ptr<vlm::IModel_CAT> m) { return MakePage<vlm::CPNL_ClassShape>(p, m, 10095, wxBORDER_SUNKEN); },
     L"ID_CPNL_CLASS_SHAPE", L"ID_SCROLLEDWINDOW15", 10487, kCommonIds, &kClassShapeMap, false},
    {"ClassCoreArea", [](wxWindow* p, std::shared_ptr<vlm::IModel_CAT> m) { return MakePage<vlm::CPNL_ClassCoreArea>(p, m, 10193, wxBORDER_SUNKEN); },
     L"ID_CPNL_CLASS_CORE_AREA", L"ID_SCROLLEDWINDOW9", 10481, kCommonIds, &kClassCoreAreaMap, false},
    {"ClassContrast", [](wxWindow* p, std::shared_ptr<vlm::IModel_CAT> m) { return MakePage<vlm::CPNL_ClassContrast>(p, m, 10310, wxBORDER_SUNKEN); },
     L"ID_CPNL_CLASS_CONTRAST", L"ID_SCROLLEDWINDOW11", 10483, kCommonIds, &kClassContrastMap, false},
    {"ClassAggregation", [](wxWindow* p, std::shared_ptr<vlm::IModel_CAT> m) { return MakePage<vlm::CPNL_ClassAggregation>(p, m, 10257, wxBORDER_SUNKEN); },
     L"ID_CPNL_CLASS_AGGREGATION", L"ID_SCROLLEDWINDOW10", 10482, kCommonIds, &kClassAggregationMap, false},
};

// Exact-name search (the toolkit's own lookup falls back to labels).
wxWindow* FindByName(wxWindow* root, const wxString& name)
{
    // Depth first with the parent before its children. The first exact match wins, so if two
    // windows share a name, the one reached first is returned.
    if (root->GetName() == name)
        return root;
    for (wxWindow* child : root->GetChildren())
        if (wxWindow* found = FindByName(child, name))
            return found;
    // Callers cast the result with dynamic_cast, which keeps nullptr as nullptr, and then assert
    // on it, so a missing name fails the test instead of crashing it.
    return nullptr;
}

// Gathers every check box below root at any depth, not root itself. The count is used to show that
// the page has no box beyond its map.
void CollectCheckBoxes(wxWindow* root, std::vector<wxCheckBox*>& out)
{
    for (wxWindow* child : root->GetChildren())
    {
        if (auto* box = dynamic_cast<wxCheckBox*>(child))
            out.push_back(box);
        // Recurses into every child, check boxes included, so boxes nested in sizers' panels or
        // scrolled windows are found.
        CollectCheckBoxes(child, out);
    }
}

// Builds the command event the control would send and processes it on the control's own handler,
// so the page's handler has run by the time Click returns.
void Click(wxWindow* control, wxEventType type)
{
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    // A real check box click carries the new state in the event's integer, so handlers that read
    // the event rather than the box see the same value.
    if (auto* box = dynamic_cast<wxCheckBox*>(control))
        event.SetInt(box->GetValue() ? 1 : 0);
    control->GetEventHandler()->ProcessEvent(event);
}

// Ticks a box as the user does: the box changes, then its event fires.
void Tick(wxCheckBox* box, bool on)
{
    // The value is set first, so the handler sees the new state both on the box and in the event
    // Click builds from it.
    box->SetValue(on);
    Click(box, wxEVT_CHECKBOX);
}

class GuiFixture : public ::testing::Test
{
protected:
    // Each test gets a fresh frame and recording model. The frame is shown only by the folding
    // test; the other tests work on hidden windows.
    void SetUp() override
    {
        m_Frame = new wxFrame(nullptr, wxID_ANY, wxT("pages"));
        m_Model = std::make_shared<RecordingModel>();
    }
    void TearDown() override
    {
        // Destroy on a top-level window defers the deletion to idle time. Pumping events lets the
        // frame and its pages actually go before the next test starts.
        m_Frame->Destroy();
        vlmtest::PumpEvents();
    }

    // A copy of the stub's selected set, compared as a set, so the order of selection does not
    // matter here.
    std::set<int32_t> Selected() const { return m_Model->selected; }

    wxFrame* m_Frame = nullptr;
    std::shared_ptr<RecordingModel> m_Model;
};

class MetricPage : public GuiFixture, public ::testing::WithParamInterface<PageCase>
{
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        // The page is built on the fixture's frame and shares the recording model with the test
        // body.
        m_Page = GetParam().make(m_Frame, m_Model);
        ASSERT_NE(m_Page.window, nullptr);
        for (const BoxSpec& spec : *GetParam().map)
        {
            // An assertion in SetUp stops the test if any name is missing. m_Boxes is filled in
            // map order, so index i of m_Boxes and of the map always name the same box.
            auto* box = dynamic_cast<wxCheckBox*>(FindByName(m_Page.window, spec.name));
            ASSERT_NE(box, nullptr) << "no check box named '" << wxString(spec.name) << "'";
            m_Boxes.push_back(box);
        }
    }

    // The writes one full-page commit should make: one pair per box, in map order, holding each
    // box's current value. It reads the boxes when called, so call it after the action being
    // checked.
    std::vector<std::pair<int32_t, bool>> ExpectedWrites() const
    {
        std::vector<std::pair<int32_t, bool>> out;
        for (size_t i = 0; i < m_Boxes.size(); ++i)
            out.emplace_back((*GetParam().map)[i].metric_id, m_Boxes[i]->GetValue());
        return out;
    }
    // The page's metric ids; its size is the number of writes that one commit of the page makes.
    std::set<int32_t> AllIds() const
    {
        std::set<int32_t> ids;
        for (const BoxSpec& spec : *GetParam().map)
            ids.insert(spec.metric_id);
        return ids;
    }
    // Index 0 is select all, 1 deselect all and 2 invert, the same order as selection_ids.
    wxWindow* Button(int index) const
    {
        static const wchar_t* names[3] = {L"ID_BTN_SELECT_ALL", L"ID_BTN_DESELECT_ALL", L"ID_BTN_INVERT_SELECTION"};
        return FindByName(m_Page.window, names[index]);
    }

    PageHandle m_Page;
    std::vector<wxCheckBox*> m_Boxes;
};

TEST_P(MetricPage, ControlsCarryTheirNamesIdsAndStartUnchecked)
{
    const PageCase& page = GetParam();
    EXPECT_EQ(m_Page.window->GetName(), wxString(page.form));
    wxWindow* scrolled = FindByName(m_Page.window, page.scrolled);
    ASSERT_NE(dynamic_cast<wxScrolledWindow*>(scrolled), nullptr);
    EXPECT_EQ(scrolled->GetId(), page.scrolled_id);
    // wxWS_EX_BLOCK_EVENTS stops command events from travelling past the page to its parent
    // window.
    EXPECT_TRUE(m_Page.window->HasExtraStyle(wxWS_EX_BLOCK_EVENTS));
    // The layout class is known to the toolkit by its own name.
    const wxClassInfo* layout = wxClassInfo::FindClass(wxString("CPNL_") + page.label + "BASE");
    ASSERT_NE(layout, nullptr);
    EXPECT_TRUE(m_Page.window->IsKindOf(layout));
    EXPECT_TRUE(layout->IsKindOf(CLASSINFO(wxPanel)));

    for (size_t i = 0; i < m_Boxes.size(); ++i)
    {
        EXPECT_EQ(m_Boxes[i]->GetId(), (*page.map)[i].control_id) << wxString((*page.map)[i].name);
        EXPECT_FALSE(m_Boxes[i]->GetValue());
        // An empty tool tip text stands for no tool tip, so the expectation reads "has a tip
        // exactly when the page case says tips".
        EXPECT_EQ(m_Boxes[i]->GetToolTipText().empty(), !page.tool_tips) << wxString((*page.map)[i].name);
    }
    // No box beyond the map.
    std::vector<wxCheckBox*> all;
    CollectCheckBoxes(m_Page.window, all);
    // Every map box was found in SetUp, so equal counts mean there is no check box the map leaves
    // out.
    EXPECT_EQ(all.size(), m_Boxes.size());

    for (int b = 0; b < 3; ++b)
    {
        auto* button = dynamic_cast<wxButton*>(Button(b));
        ASSERT_NE(button, nullptr);
        // Each selection button must exist and carry the id its page case gives, in select,
        // deselect, invert order.
        EXPECT_EQ(button->GetId(), page.selection_ids[b]);
    }
}

TEST_P(MetricPage, EachBoxSelectsItsOwnMetricAndWritesTheWholePage)
{
    // A single tick commits the whole page: the recorded writes must be one pair per box in map
    // order, with only the ticked box true.
    for (size_t i = 0; i < m_Boxes.size(); ++i)
    {
        const int32_t id = (*GetParam().map)[i].metric_id;
        // Cleared before each tick, so only that tick's writes are compared.
        m_Model->writes.clear();
        Tick(m_Boxes[i], true);
        // The stub starts with nothing selected and every other box is off, so exactly this box's
        // metric ends up selected.
        EXPECT_EQ(Selected(), std::set<int32_t>{id}) << wxString((*GetParam().map)[i].name);
        EXPECT_EQ(m_Model->writes, ExpectedWrites());
        // Unticking commits the page again with every box false, which leaves the selection empty
        // before the next box is tried.
        Tick(m_Boxes[i], false);
        EXPECT_TRUE(Selected().empty());
    }
}

TEST_P(MetricPage, SelectionButtonsCommitThePageOnce)
{
    const std::set<int32_t> all = AllIds();
    // Seeded in the model, outside every page's map. It survives select all, deselect all and both
    // inverts, which shows that the buttons write only the page's own ids.
    m_Model->Select(10378);   // a cell metric: no page touches it

    Click(Button(0), wxEVT_BUTTON);
    std::set<int32_t> expected = all;
    expected.insert(10378);
    EXPECT_EQ(Selected(), expected);
    // One write per box shows that the button commits the page once, not once per box it changes.
    EXPECT_EQ(m_Model->writes.size(), all.size());

    // Select all again: everything written again, nothing changes.
    m_Model->writes.clear();
    Click(Button(0), wxEVT_BUTTON);
    EXPECT_EQ(Selected(), expected);
    EXPECT_EQ(m_Model->writes.size(), all.size());

    // De-select all, then only the first box on and invert twice.
    m_Model->writes.clear();
    Click(Button(1), wxEVT_BUTTON);
    EXPECT_EQ(Selected(), std::set<int32_t>{10378});
    // Deselect all also writes every box, each as false, and 10378 stays selected.
    EXPECT_EQ(m_Model->writes.size(), all.size());

    // Ticking the first box commits a page of its own; the writes are cleared afterwards so that
    // only the invert's writes are counted.
    Tick(m_Boxes.front(), true);
    m_Model->writes.clear();
    // Invert flips every box: the first goes off and every other box comes on.
    Click(Button(2), wxEVT_BUTTON);
    std::set<int32_t> inverted = all;
    inverted.erase((*GetParam().map)[0].metric_id);
    inverted.insert(10378);
    EXPECT_EQ(Selected(), inverted);
    EXPECT_FALSE(m_Boxes.front()->GetValue());
    // The writes follow the boxes as they stand after the flip, in map order.
    EXPECT_EQ(m_Model->writes, ExpectedWrites());

    // The writes are not cleared before this click, so the count grows by a second full page, to 2
    // × the number of boxes.
    Click(Button(2), wxEVT_BUTTON);
    // A second invert gives back only the first box, beside the seeded 10378.
    EXPECT_EQ(Selected(), (std::set<int32_t>{(*GetParam().map)[0].metric_id, 10378}));
    EXPECT_EQ(m_Model->writes.size(), 2 * all.size());
}

TEST_P(MetricPage, UpdateShowsTheModelOnlyForHintZero)
{
    // Every other metric of the map selected in the model.
    std::set<int32_t> chosen;
    // Takes map rows 0, 2, 4 and so on; for the five-box PatchContrast page that is rows 0, 2 and
    // 4.
    for (size_t i = 0; i < m_Boxes.size(); i += 2)
        chosen.insert((*GetParam().map)[i].metric_id);
    for (int32_t id : chosen)
        m_Model->Select(id);

    // None of these hints may touch the boxes, so they still show their initial unchecked state
    // even though the model holds a selection.
    for (int hint : {1, 2, 3, 7})
    {
        m_Page.updater->UpdateFromModel(nullptr, hint);
        for (wxCheckBox* box : m_Boxes)
            EXPECT_FALSE(box->GetValue()) << "hint " << hint;
    }
    // Hint 0 copies the model's selection onto every box; the caller is passed as nullptr.
    m_Page.updater->UpdateFromModel(nullptr, 0);
    for (size_t i = 0; i < m_Boxes.size(); ++i)
        EXPECT_EQ(m_Boxes[i]->GetValue(), i % 2 == 0) << wxString((*GetParam().map)[i].name);
    EXPECT_TRUE(m_Model->writes.empty());   // showing never writes back

    // Commit writes the same pairs back: the model is unchanged.
    m_Page.updater->CommitToModel();
    // CommitToModel rewrites every box, with the chosen ones true, so the selection comes out
    // unchanged.
    EXPECT_EQ(Selected(), chosen);
    EXPECT_EQ(m_Model->writes, ExpectedWrites());
}

// The table of a page stands its statistic columns side by side on a wide
// page and folds them into lines on a narrow one, where every box stays
// within the page's width (no sideways scrolling).
TEST_P(MetricPage, TheTableFoldsItsColumnsToThePageWidth)
{
    // The folding check runs on the table inside the page's scrolled window.
    auto* scrolled = dynamic_cast<wxScrolledWindow*>(FindByName(m_Page.window, GetParam().scrolled));
    ASSERT_NE(scrolled, nullptr);
    std::vector<wxCheckBox*> cells;   // the caption-less boxes of the table
    // A box whose label has no '(' is taken as a table cell; boxes with a bracket in their label
    // are left out of the column count.
    for (wxCheckBox* box : m_Boxes)
        if (box->GetLabelText().Find('(') == wxNOT_FOUND)
            cells.push_back(box);
    ASSERT_FALSE(cells.empty());
    // Counts columns as the number of distinct x positions among the cells, since cells in one
    // column share their x.
    auto columns = [&cells]() {
        std::set<int> xs;
        for (wxCheckBox* box : cells)
            xs.insert(box->GetPosition().x);
        return xs.size();
    };
    // Shown, so that layout runs with real sizes.
    m_Frame->Show();
    size_t wide = 0;
    // Wide, then narrow, then wide again: the last pass checks that folding is undone when the
    // page widens.
    for (const int width : {900, 380, 900})
    {
        m_Frame->SetClientSize(width, 500);
        // Pumps events until the scrolled window has nearly taken the new width (within 40
        // pixels), since the frame's new size reaches it only through events; it gives up at
        // PumpUntil's limit of 5000.
        ASSERT_TRUE(vlmtest::PumpUntil([&]() { return scrolled->GetClientSize().x > width - 40; }, 5000)) << width;
        vlmtest::WaitForLayout(m_Frame);
        // 500 separates the two widths used: 900 counts as wide and 380 as narrow.
        if (width > 500)
        {
            // Four deviations or six statistics: all in one line.
            EXPECT_TRUE(columns() == 4 || columns() == 6) << columns();
            // The first wide pass only records the column count; the second must match it.
            if (wide != 0)
            {
                EXPECT_EQ(columns(), wide) << "wide again";
            }
            wide = columns();
            continue;
        }
        // On the narrow page the statistics fold into lines, so fewer distinct x positions remain.
        EXPECT_LT(columns(), wide);
        // A virtual width no larger than the client width means there is no sideways scrolling.
        EXPECT_LE(scrolled->GetVirtualSize().x, scrolled->GetClientSize().x);
        // The visible area in screen coordinates. Every shown box or label must end inside it,
        // allowing one pixel of slack.
        const wxRect view(scrolled->GetScreenPosition(), scrolled->GetClientSize());
        for (wxWindow* child : scrolled->GetChildren())
        {
            const bool text = dynamic_cast<wxCheckBox*>(child) || dynamic_cast<wxStaticText*>(child);
            if (text && child->IsShown())
            {
                EXPECT_LE(child->GetScreenRect().GetRight(), view.GetRight() + 1) << child->GetName();
            }
        }
    }
}

// Each instance is named by its page label, e.g.
// Pages/MetricPage.SelectionButtonsCommitThePageOnce/ClassShape.
INSTANTIATE_TEST_SUITE_P(Pages, MetricPage, ::testing::ValuesIn(kPages),
                         [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.label); });

// ------------------------------------------------------------ parameter lines

// A value line as the program set it: a page too narrow for it wraps it at
// its spaces.
wxString Unwrapped(const wxStaticText* label)
{
    wxString text = label->GetLabel();
    // Every newline becomes a space, so the comparisons hold at any page width, provided the page
    // wraps only at spaces.
    text.Replace(wxT("\n"), wxT(" "));
    return text;
}

wxString LabelText(wxWindow* page, const wxString& name)
{
    auto* label = dynamic_cast<wxStaticText*>(FindByName(page, name));
    // "<missing>" puts a failed lookup into the failure message instead of dereferencing a null
    // pointer.
    return label ? Unwrapped(label) : wxString("<missing>");
}

// Answers the change-value dialog: checks title and preset, types text, ends
// with the given id. Other modal dialogs (the error message box) get OK.
struct ChangeValueAnswer
{
    // Copied from the dialog when it is shown.
    wxString title;
    // m_Value as the page set it before showing the dialog, i.e. the preset text.
    wxString preset;
    // Written into m_Value before the dialog ends; the tests check that the page then takes it as
    // the entry.
    wxString typed;
    // Returned as the dialog's modal result; wxID_CANCEL stands for the user cancelling.
    int result = wxID_OK;
    // Counts the change-value dialogs that were answered.
    int shown = 0;
};

// The handler keeps a reference to answer, so answer must outlive the ModalAnswerer; every use
// declares answer first.
vlmtest::ModalAnswerer::Handler Answer(ChangeValueAnswer& answer)
{
    return [&answer](wxDialog* dialog) {
        // Only the change-value dialog gets the typed text. Any other modal dialog is closed with
        // OK so that the test never waits on it.
        if (auto* change = dynamic_cast<vlm::CDLG_ChangeValue*>(dialog))
        {
            ++answer.shown;
            answer.title = change->GetTitle();
            answer.preset = change->m_Value;
            change->m_Value = answer.typed;
            return answer.result;
        }
        return static_cast<int>(wxID_OK);
    };
}

class AggregationPages : public GuiFixture
{
protected:
    // Both aggregation pages share the recording model and the fan-out root. One hint-0 refresh
    // shows the model, and the hints are then cleared so that each test counts only its own.
    void SetUp() override
    {
        GuiFixture::SetUp();
        m_Patch = MakePage<vlm::CPNL_PatchAggregation>(m_Frame, m_Model, 10409, wxBORDER_NONE);
        m_Class = MakePage<vlm::CPNL_ClassAggregation>(m_Frame, m_Model, 10257, wxBORDER_SUNKEN);
        m_Root.pages = {m_Patch.updater, m_Class.updater};
        m_Root.UpdateFromModel(nullptr, 0);
        m_Root.hints.clear();
    }
    // The two pages name their radius labels differently: "IDC_LBL_SEARCH_RADIUS" on the patch
    // page, "ID_LBL_SEARCH_RADIUS" on the class page.
    wxString PatchRadius() const { return LabelText(m_Patch.window, "IDC_LBL_SEARCH_RADIUS"); }
    wxString ClassRadius() const { return LabelText(m_Class.window, "ID_LBL_SEARCH_RADIUS"); }
    // The threshold line is the first window named "IDC_STATIC" that the depth-first search
    // reaches on the class page.
    wxString Threshold() const { return LabelText(m_Class.window, "IDC_STATIC"); }

    PageHandle m_Patch, m_Class;
    FanOutRoot m_Root;
};

TEST_F(AggregationPages, LinesShowUnknownBelowZeroAndTheValueHeldOtherwise)
{
    // Before any value is set, the pages show all three lines as unknown.
    EXPECT_EQ(PatchRadius(), "Search radius is unknown.");
    EXPECT_EQ(ClassRadius(), "Search radius is unknown.");
    EXPECT_EQ(Threshold(), "Threshold distance is unknown.");

    // 0 is a known value and later shows as "0.00", so only a value below zero reads as unknown.
    m_Model->numerics[30003] = 0;
    m_Model->numerics[30006] = 30;
    m_Root.UpdateFromModel(nullptr, 2);   // not theirs: nothing changes
    EXPECT_EQ(PatchRadius(), "Search radius is unknown.");
    EXPECT_EQ(Threshold(), "Threshold distance is unknown.");

    m_Root.UpdateFromModel(nullptr, 3);   // threshold only
    EXPECT_EQ(Threshold(), "Threshold distance is 30.00.");
    EXPECT_EQ(PatchRadius(), "Search radius is unknown.");

    // Hint 1 refreshes the radius line on both pages, while the threshold keeps what hint 3 gave
    // it.
    m_Root.UpdateFromModel(nullptr, 1);
    EXPECT_EQ(PatchRadius(), "Search radius is 0.00.");
    EXPECT_EQ(ClassRadius(), "Search radius is 0.00.");

    // As held: two decimals at least, every one the value has.
    m_Model->numerics[30003] = 1234.567;
    m_Root.UpdateFromModel(nullptr, 0);
    // For example, 30 shows as "30.00" and 1234.567 keeps all three of its decimals.
    EXPECT_EQ(PatchRadius(), "Search radius is 1234.567.");
}

TEST_F(AggregationPages, NewSearchRadiusIsWrittenAndShownOnBothPages)
{
    ChangeValueAnswer answer;
    answer.typed = "120.5";
    vlmtest::ModalAnswerer modal(Answer(answer));
    // The change is made on the patch page. The page writes the model and sends hint 1 through its
    // root, and the root passes it to both pages, so the class page shows the new value too.
    Click(FindByName(m_Patch.window, "ID_BTN_SEARCH_RADIUS_CHANGE"), wxEVT_BUTTON);

    EXPECT_EQ(answer.shown, 1);
    EXPECT_EQ(answer.title, "Changing search radius");
    EXPECT_EQ(answer.preset, "");   // unknown value: empty text
    EXPECT_DOUBLE_EQ(m_Model->numerics[30003], 120.5);
    // Exactly one refresh, and it carries the radius hint.
    EXPECT_EQ(m_Root.hints, std::vector<int>{1});
    EXPECT_EQ(PatchRadius(), "Search radius is 120.50.");
    EXPECT_EQ(ClassRadius(), "Search radius is 120.50.");
    // A valid entry raises no error message box.
    EXPECT_EQ(modal.Messages().size(), 0u);
}

TEST_F(AggregationPages, ThresholdDistanceRefreshesWithItsOwnHint)
{
    // Seeded and shown with hint 0, so the dialog's preset reads "50.00"; the hints are cleared
    // afterwards.
    m_Model->numerics[30006] = 50;
    m_Root.UpdateFromModel(nullptr, 0);
    m_Root.hints.clear();

    ChangeValueAnswer answer;
    answer.typed = "75";
    vlmtest::ModalAnswerer modal(Answer(answer));
    Click(FindByName(m_Class.window, "ID_BTN_THRESHOLD_CHANGE"), wxEVT_BUTTON);

    EXPECT_EQ(answer.title, "Changing threshold distance");
    EXPECT_EQ(answer.preset, "50.00");
    EXPECT_DOUBLE_EQ(m_Model->numerics[30006], 75);
    // The threshold sends hint 3, not the radius's hint 1, so the radius lines are not refreshed.
    EXPECT_EQ(m_Root.hints, std::vector<int>{3});
    EXPECT_EQ(Threshold(), "Threshold distance is 75.00.");
}

TEST_F(AggregationPages, UnchangedCancelledAndBadEntriesWriteNothing)
{
    struct Case
    {
        double stored;
        const char* typed;
        int result;
        bool message;
    };
    // "30.00" parses to the stored 30, so nothing is written. For the stored -1 the preset is
    // empty, so OK without typing is an error, as are non-numbers, partly numeric text and
    // infinity.
    const Case cases[] = {
        {30, "30.00", wxID_OK, false},        // preset accepted as is
        {30, "99", wxID_CANCEL, false},       // cancelled
        {30, "abc", wxID_OK, true},           // not a number
        {30, "12x", wxID_OK, true},           // only partly a number
        {-1, "", wxID_OK, true},              // unknown value, empty text
        {30, "inf", wxID_OK, true},           // not a finite number
    };
    for (const Case& c : cases)
    {
        // Reset for each case. The ModalAnswerer is scoped to the loop body, so each case has its
        // own.
        m_Model->numerics[30003] = c.stored;
        m_Model->numeric_writes.clear();
        m_Root.hints.clear();
        ChangeValueAnswer answer;
        answer.typed = c.typed;
        answer.result = c.result;
        vlmtest::ModalAnswerer modal(Answer(answer));
        // This test uses the class page's radius button, where the earlier ones used the patch
        // page's.
        Click(FindByName(m_Class.window, "ID_BTN_SEARCH_RADIUS_CHANGE"), wxEVT_BUTTON);

        EXPECT_TRUE(m_Model->numeric_writes.empty()) << c.typed;
        EXPECT_DOUBLE_EQ(m_Model->numerics[30003], c.stored) << c.typed;
        EXPECT_TRUE(m_Root.hints.empty()) << c.typed;
        // The error text names the field being changed; cancel and an unchanged value raise no
        // message.
        EXPECT_EQ(modal.SawMessage("Wrong entry for Search radius: please try again"), c.message) << c.typed;
    }
}

// The preset reads back as the value held: OK without editing writes nothing
// and refreshes nothing.
TEST_F(AggregationPages, PresetIsTheValueHeldSoOkWritesNothing)
{
    // Its preset shows all three decimals, so OK on the unedited text parses back to the stored
    // value.
    m_Model->numerics[30003] = 30.456;
    ChangeValueAnswer answer;
    // This handler leaves m_Value as the page preset it and only records it.
    vlmtest::ModalAnswerer modal([&answer](wxDialog* dialog) {
        auto* change = dynamic_cast<vlm::CDLG_ChangeValue*>(dialog);
        if (change)
            answer.preset = change->m_Value;   // OK without editing
        return static_cast<int>(wxID_OK);
    });
    Click(FindByName(m_Patch.window, "ID_BTN_SEARCH_RADIUS_CHANGE"), wxEVT_BUTTON);
    EXPECT_EQ(answer.preset, "30.456");
    // Compared exactly, since nothing may have been written.
    EXPECT_EQ(m_Model->numerics[30003], 30.456);
    EXPECT_TRUE(m_Model->numeric_writes.empty());
    EXPECT_TRUE(m_Root.hints.empty());
}

TEST_F(AggregationPages, WithoutRootTheValueIsWrittenButNothingRefreshes)
{
    // The page's own update event clears its root updater.
    wxCommandEvent event(wxEVT_UPDATE_FROM_MODEL, 4711);
    // Selected before the event, so the box showing ticked afterwards shows that the event also
    // refreshed the page from the model.
    m_Model->Select(10084);
    m_Patch.window->GetEventHandler()->ProcessEvent(event);
    EXPECT_TRUE(dynamic_cast<wxCheckBox*>(FindByName(m_Patch.window, " IDC_CHECK_ENN"))->GetValue());
    // After the event the page has no root updater.
    EXPECT_EQ(static_cast<vlm::CPNL_PatchAggregation*>(m_Patch.window)->get_RootUpdater(), nullptr);
    // This page class alone is registered under its own name.
    EXPECT_STREQ(m_Patch.window->GetClassInfo()->GetClassName(), L"CPNL_PatchAggregation");
    // The class page reports its layout base class's name.
    EXPECT_EQ(m_Class.window->GetClassInfo()->GetClassName(), wxString("CPNL_ClassAggregationBASE"));

    ChangeValueAnswer answer;
    answer.typed = "75";
    vlmtest::ModalAnswerer modal(Answer(answer));
    // Without a root, the value still reaches the model, but no hint reaches m_Root and the patch
    // page's own line stays unknown: the page refreshes its line only through its root.
    Click(FindByName(m_Patch.window, "ID_BTN_SEARCH_RADIUS_CHANGE"), wxEVT_BUTTON);
    EXPECT_DOUBLE_EQ(m_Model->numerics[30003], 75);
    EXPECT_TRUE(m_Root.hints.empty());
    EXPECT_EQ(PatchRadius(), "Search radius is unknown.");
}

TEST_F(AggregationPages, EntryParsingWithoutDialog)
{
    // The after-OK path on its own, integer variant included.
    std::vector<wxString> errors;
    // Swaps in a reporter that collects error texts instead of showing them; the previous reporter
    // it returns is put back at the end.
    auto previous = vlm::SetEntryErrorReporter([&errors](const wxString& text) { errors.push_back(text); });
    // The arguments are the model, the numeric id, the value held, the text typed and the error
    // text; -1 held with "12.25" typed is written.
    EXPECT_EQ(vlm::ApplyRealEntry(*m_Model, 30003, -1, "12.25", "bad"), vlm::EntryResult::Written);
    EXPECT_DOUBLE_EQ(m_Model->numerics[30003], 12.25);
    // Text that parses to the value already held is Unchanged and reports nothing.
    EXPECT_EQ(vlm::ApplyRealEntry(*m_Model, 30003, 12.25, "12.25", "bad"), vlm::EntryResult::Unchanged);
    EXPECT_EQ(vlm::ApplyIntEntry(*m_Model, 30009, -1, "7", "bad"), vlm::EntryResult::Written);
    EXPECT_EQ(m_Model->numerics[30009], 7);
    // "7.5" is no whole number, so the entry is Rejected and its error text goes to the reporter.
    EXPECT_EQ(vlm::ApplyIntEntry(*m_Model, 30009, 7, "7.5", "bad int"), vlm::EntryResult::Rejected);
    // A value beyond 32 bits is Rejected as well.
    EXPECT_EQ(vlm::ApplyIntEntry(*m_Model, 30009, 7, "99999999999", "too big"), vlm::EntryResult::Rejected);
    // Only the two rejections reached the reporter, in the order they happened.
    EXPECT_EQ(errors, (std::vector<wxString>{"bad int", "too big"}));
    // A negative value gives an empty preset, while 0 is shown as "0".
    EXPECT_EQ(vlm::PresetIntText(-1), "");
    EXPECT_EQ(vlm::PresetIntText(0), "0");
    vlm::SetEntryErrorReporter(previous);
}

// ------------------------------------------------------------ background edge

class AreaEdgePage : public GuiFixture
{
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        // The page is wired under its own root, refreshed once with hint 0, and the hints cleared,
        // as in the aggregation fixture.
        m_Page = MakePage<vlm::CPNL_ClassAreaEdge>(m_Frame, m_Model, 10031, wxBORDER_SUNKEN);
        m_Root.pages = {m_Page.updater};
        m_Root.UpdateFromModel(nullptr, 0);
        m_Root.hints.clear();
    }
    // Looks among the siblings of the "..." button for the static text naming the background
    // interface, unwrapped so that the wording can be compared whole.
    wxString Line() const
    {
        // The label is the one before the "..." button in its row.
        wxWindow* button = FindByName(m_Page.window, "ID_BTN_BK_BG_EDGE_CHANGE");
        for (wxWindow* child : button->GetParent()->GetChildren())
            if (auto* label = dynamic_cast<wxStaticText*>(child))
                if (Unwrapped(label).Contains("background / boundary"))
                    return Unwrapped(label);
        return "<missing>";
    }
    PageHandle m_Page;
    FanOutRoot m_Root;
};

TEST_F(AreaEdgePage, LineShowsTheStoredProportion)
{
    // 0 and 100 get their own wording. Any other value reads "Count only N%" with N as held (40.9
    // stays 40.9), and values above 100 are shown unclamped.
    const std::pair<double, const char*> cases[] = {
        {0, "Do not count any background / boundary interface as edge."},
        {100, "Count all background / boundary interface as edge."},
        {25, "Count only 25% background / boundary interface as edge."},
        {40.9, "Count only 40.9% background / boundary interface as edge."},  // as held
        {250, "Count only 250% background / boundary interface as edge."},
    };
    for (const auto& c : cases)
    {
        m_Model->numerics[30000] = c.first;
        // Hint 2 refreshes this line; the root is passed as the caller.
        m_Page.updater->UpdateFromModel(&m_Root, 2);
        EXPECT_EQ(Line(), c.second);
    }
    m_Model->numerics[30000] = 0;
    m_Page.updater->UpdateFromModel(&m_Root, 1);   // not its hint
    // The line still shows the last value refreshed with hint 2, although the model now holds 0.
    EXPECT_EQ(Line(), "Count only 250% background / boundary interface as edge.");
}

TEST_F(AreaEdgePage, DialogOkAlwaysWritesAndRefreshesCancelDoesNothing)
{
    m_Model->numerics[30000] = 100;
    // -7 remains if the proportion dialog is never shown.
    int preset = -7;
    int chosen = 40;
    int result = wxID_OK;
    // The handler reads the dialog's preset before setting the chosen value, and returns result
    // for any dialog shown.
    vlmtest::ModalAnswerer modal([&](wxDialog* dialog) {
        if (auto* proportion = dynamic_cast<vlm::CDLG_BackgroundProportion*>(dialog))
        {
            preset = proportion->GetProportion();
            proportion->SetProportion(chosen);
        }
        return result;
    });
    wxWindow* button = FindByName(m_Page.window, "ID_BTN_BK_BG_EDGE_CHANGE");

    Click(button, wxEVT_BUTTON);
    // The dialog opens on the value stored in the model.
    EXPECT_EQ(preset, 100);
    EXPECT_EQ(m_Model->numerics[30000], 40);
    // One refresh, with hint 2.
    EXPECT_EQ(m_Root.hints, std::vector<int>{2});
    EXPECT_EQ(Line(), "Count only 40% background / boundary interface as edge.");

    // Unchanged: still written and refreshed.
    m_Model->numeric_writes.clear();
    Click(button, wxEVT_BUTTON);
    // Unlike the change-value dialogs, OK writes even when the value is the same 40, and refreshes
    // again.
    EXPECT_EQ(m_Model->numeric_writes.size(), 1u);
    EXPECT_EQ(m_Root.hints, (std::vector<int>{2, 2}));

    // Cancel.
    result = wxID_CANCEL;
    chosen = 0;
    m_Model->numeric_writes.clear();
    // Cancel writes nothing, keeps 40 and sends no hint, even though the handler set the dialog to
    // 0.
    Click(button, wxEVT_BUTTON);
    EXPECT_TRUE(m_Model->numeric_writes.empty());
    EXPECT_EQ(m_Model->numerics[30000], 40);
    EXPECT_EQ(m_Root.hints.size(), 2u);
}

// ------------------------------------------------------------ real model

TEST(MetricPageWithModel, BoxesWriteTheRealModelAndShowItBack)
{
    // A real categorical model instead of the recording stub.
    auto model = vlm::create_Model_CAT(1);
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, wxT("pages"));
    // The frame is never shown.
    PageHandle page = MakePage<vlm::CPNL_ClassAggregation>(frame, model, 10257, wxBORDER_SUNKEN);
    // The two boxes sharing control id 10000 select their own metrics.
    Tick(dynamic_cast<wxCheckBox*>(FindByName(page.window, "ID_CHECK_CONNECT")), true);
    bool on = false;
    // The read reports vlmSuccess and sets on.
    EXPECT_EQ(model->TryGetMetricSelected(10227, on), vlm::vlmSuccess);
    EXPECT_TRUE(on);
    // IJI shares control id 10000 with CONNECT, yet it stayed off. The tick reached only CONNECT's
    // metric, so the page does not tell these boxes apart by control id alone.
    model->TryGetMetricSelected(10226, on);
    EXPECT_FALSE(on);

    // The selection is reversed in the model and then shown with hint 0.
    model->TrySetMetricSelected(10226, true);
    model->TrySetMetricSelected(10227, false);
    page.updater->UpdateFromModel(nullptr, 0);
    EXPECT_TRUE(dynamic_cast<wxCheckBox*>(FindByName(page.window, "ID_CHK_IJI"))->GetValue());
    EXPECT_FALSE(dynamic_cast<wxCheckBox*>(FindByName(page.window, "ID_CHECK_CONNECT"))->GetValue());
    // The ampersand is shown as written, not taken for a mnemonic.
    EXPECT_EQ(dynamic_cast<wxCheckBox*>(FindByName(page.window, "ID_CHK_IJI"))->GetLabelText(), "Interspersion & Juxtaposition Index (IJI)");
    // Not a fixture test, so the frame is torn down here, pumping so that it is actually deleted.
    frame->Destroy();
    vlmtest::PumpEvents();
}

TEST(MetricPageToolTips, TextsNameFamilyAndStatistic)
{
    auto model = std::make_shared<RecordingModel>();
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, wxT("pages"));
    // Four patch pages on one frame sharing one model; only their tool tips are read.
    PageHandle shape = MakePage<vlm::CPNL_PatchShape>(frame, model, 10235, wxBORDER_NONE);
    PageHandle contrast = MakePage<vlm::CPNL_PatchContrast>(frame, model, 10449, wxBORDER_NONE);
    PageHandle area = MakePage<vlm::CPNL_PatchAreaEdge>(frame, model, 10098, wxBORDER_NONE);
    PageHandle core = MakePage<vlm::CPNL_PatchCoreArea>(frame, model, 10363, wxBORDER_NONE);
    // Each entry holds the page, the exact box name (leading blank included) and the tool tip
    // expected.
    const std::tuple<wxWindow*, const char*, const char*> cases[] = {
        {shape.window, "IDC_CHECK_SHAPE_LPS", "Shape index, Landscape-level percentile"},
        {shape.window, " IDC_CHECK_CIRCLE", "Circumscribing circle"},
        {contrast.window, "IDC_CHECK_EDGECPS", "Edge contrast index, Class-level percentile"},
        {area.window, "IDC_CHECK_GYRATE_CSD", "Radius of gyration, Class-level standard deviation"},
        {core.window, "IDC_CHECK_NCORE_LSD", "Number of core areas, Landscape-level standard deviation"},
    };
    for (const auto& c : cases)
    {
        // The search stays within the given page.
        wxWindow* box = FindByName(std::get<0>(c), std::get<1>(c));
        ASSERT_NE(box, nullptr) << std::get<1>(c);
        EXPECT_EQ(box->GetToolTipText(), std::get<2>(c));
    }
    EXPECT_EQ(FindByName(shape.window, "IDC_CHECK_CIRCLE"), nullptr);   // the name has its leading blank
    frame->Destroy();
    vlmtest::PumpEvents();
}

// The shell's notebooks build these pages; a radius change on one
// aggregation page reaches the other through the root updater.
TEST(MetricPageInNotebooks, NotebooksBuildThePagesAndRefreshReachesThem)
{
    auto model = std::make_shared<RecordingModel>();
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, wxT("pages"));
    // As with single pages, the model is attached before Create.
    auto* patch = new CVLM_NotebookPatch();
    patch->AttachModel(model);
    patch->Create(frame, wxID_ANY);
    auto* cls = new CVLM_NotebookClass();
    cls->AttachModel(model);
    cls->Create(frame, wxID_ANY);
    // Each notebook holds five pages.
    ASSERT_EQ(patch->GetPageCount(), 5u);
    ASSERT_EQ(cls->GetPageCount(), 5u);
    EXPECT_EQ(patch->GetPage(0)->GetName(), "ID_CPNL_PATCH_AREA_EDGE");
    // The fifth patch page carries the patch aggregation page's id, 10409, as in the MakePage
    // calls above.
    EXPECT_EQ(patch->GetPage(4)->GetId(), 10409);
    EXPECT_EQ(cls->GetPage(4)->GetName(), "ID_CPNL_CLASS_AGGREGATION");

    FanOutRoot root;
    // The notebooks stand as the root's pages and pass hints on to the pages they hold.
    root.pages = {patch, cls};
    model->numerics[30003] = 10;
    model->Select(10204);   // cENN_MN
    // Hint 0 shows the seeded radius and selection; the hints are not cleared, so this 0 stays in
    // root.hints.
    root.UpdateFromModel(nullptr, 0);
    EXPECT_TRUE(dynamic_cast<wxCheckBox*>(FindByName(cls->GetPage(4), "IDC_CHECK_NNE_MN"))->GetValue());

    ChangeValueAnswer answer;
    answer.typed = "250";
    vlmtest::ModalAnswerer modal(Answer(answer));
    // Changed on the class notebook's aggregation page; the patch notebook's aggregation page gets
    // the new value through the root.
    Click(FindByName(cls->GetPage(4), "ID_BTN_SEARCH_RADIUS_CHANGE"), wxEVT_BUTTON);
    EXPECT_EQ(answer.preset, "10.00");
    EXPECT_EQ(LabelText(patch->GetPage(4), "IDC_LBL_SEARCH_RADIUS"), "Search radius is 250.00.");
    // The seeded 0, then the radius change's 1.
    EXPECT_EQ(root.hints, (std::vector<int>{0, 1}));

    // Commit through the notebook writes every page again.
    model->writes.clear();
    patch->CommitToModel();
    // A commit on the patch notebook writes every box of its five pages: 15 + 25 + 15 + 5 + 15 =
    // 75, the sizes of the five patch maps.
    EXPECT_EQ(model->writes.size(), 15u + 25u + 15u + 5u + 15u);
    frame->Destroy();
    vlmtest::PumpEvents();
}

}  // namespace
