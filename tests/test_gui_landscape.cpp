// The six landscape metric pages, driven through their real controls: every
// box of a page against the metric it must select, the selection buttons,
// refreshes from the model and the parameter lines with their dialogs.

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/stattext.h>

#include "support/gui_test_main.h"
#include "support/model_stub.h"
#include "support/test_support.h"
#include "vlm_core/metrics.h"
#include "vlm_core/model_cat.h"
#include "vlm_gui/dlg_small.h"
#include "vlm_gui/pnl_landscapeaggregation.h"
#include "vlm_gui/pnl_landscapeareaedge.h"
#include "vlm_gui/pnl_landscapecontrast.h"
#include "vlm_gui/pnl_landscapecorearea.h"
#include "vlm_gui/pnl_landscapediversity.h"
#include "vlm_gui/pnl_classaggregation.h"
#include "vlm_gui/pnl_classareaedge.h"
#include "vlm_gui/pnl_landscapeshape.h"
#include "vlm_gui/pnl_patchaggregation.h"

namespace {

// A value line as the program set it: a page too narrow for it wraps it at
// its spaces.
wxString Unwrapped(const wxWindow* label)
{
    // Replacing each newline with a space turns a label that a page wrapped across several lines
    // back into the single line that was set, so comparisons do not depend on how wide the page
    // is.
    wxString text = label->GetLabel();
    text.Replace(wxT("\n"), wxT(" "));
    return text;
}

// ------------------------------------------------------------------ doubles

// The model stand-in, recording every selection and numeric write in order.
class RecordingModel : public vlmtest::ModelStub
{
public:
    // Each selection write in the order the page made it: the metric id and the state written.
    // Tests clear this before an action and compare the whole sequence afterwards.
    std::vector<std::pair<int32_t, bool>> writes;
    // Each numeric write in order, as metric id and value. A dialog that ends without changing the
    // value must leave this empty.
    std::vector<std::pair<int32_t, double>> numeric_writes;

    // The write is recorded first and then passed to the base stub, so the base's `selected` set
    // still follows the page and the base's return value reaches the page unchanged.
    int32_t TrySetMetricSelected(int32_t id, bool on) override
    {
        writes.emplace_back(id, on);
        return ModelStub::TrySetMetricSelected(id, on);
    }
    // Like the selection override: it records the write, then passes it on, so `numerics` still
    // holds the value the page stored.
    int32_t TrySetNumeric(int32_t id, double value) override
    {
        numeric_writes.emplace_back(id, value);
        return ModelStub::TrySetNumeric(id, value);
    }
};

// A root updater that records the refresh requests it receives and passes
// them on to the pages it is given, as the main view does for its tree.
class RootRecorder : public vlm::IUpdateableWND
{
public:
    // One entry per refresh request the pages sent to the root: the root argument they passed and
    // the hint. A page asks for a tree refresh only after it was refreshed once with this recorder
    // as its root.
    std::vector<std::pair<vlm::IUpdateableWND*, int>> calls;
    // The pages the recorder passes each request on to. When this is left empty, a request is
    // recorded and nothing else is refreshed.
    std::vector<vlm::IUpdateableWND*> pages;

    // It records the call, then refreshes every listed page with the same hint and with itself as
    // root, so the pages keep sending their later requests back to this recorder.
    void UpdateFromModel(vlm::IUpdateableWND* root, int hint) override
    {
        calls.emplace_back(root, hint);
        for (vlm::IUpdateableWND* page : pages)
            page->UpdateFromModel(this, hint);
    }
    // The root is never committed or given a model in these tests, so both of these do nothing.
    void CommitToModel() override {}
    void AttachModel(std::shared_ptr<vlm::IModel_CAT>) override {}
};

// ------------------------------------------------------------ page tables

struct Box
{
    const wchar_t* name;  // control name
    // The wx window id the check box must carry.
    int control_id;
    // The catalogue id that the page reads and writes for this box, and that the model's selection
    // set holds.
    int metric_id;
    const wchar_t* acronym;  // prefixed acronym of the catalogue
};

// The same new page seen as a wx window (to find its controls) and as an updatable page (to
// refresh, commit and attach models). Both pointers are the same object.
struct Built
{
    wxWindow* window = nullptr;
    vlm::IUpdateableWND* page = nullptr;
};

// Builds page type P with window id `id` as a child of `parent`. The model is attached before the
// window is created, which is the order every page in this file is built in. The parent owns the
// page, so the fixture frame deletes it.
template <class P>
Built MakePage(wxWindow* parent, const std::shared_ptr<vlm::IModel_CAT>& model, wxWindowID id)
{
    auto* page = new P();
    page->AttachModel(model);
    page->Create(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_SUNKEN);
    return {page, page};
}

// One row per landscape page: what the parameterised tests need in order to build the page and
// check each control against its catalogue entry.
struct PageTable
{
    const char* label;
    // Builds the page on the given parent and model. Each entry calls MakePage with that page's
    // own window id.
    std::function<Built(wxWindow*, const std::shared_ptr<vlm::IModel_CAT>&)> make;
    // The name the created window must report.
    const wchar_t* form_name;
    int selection_ids[3];      // Select all, De-select all, Invert selection
    std::vector<Box> boxes;    // in the order the page writes and reads them
};

// A new vector on every call, so the parameterised suite and the real-model test each get their
// own tables. The order of `boxes` is the order the page writes the model on a commit; Expected
// relies on that order.
std::vector<PageTable> Pages()
{
    std::vector<PageTable> pages;
    // The area and edge page uses its own three selection button ids. The other five pages share
    // one set of three.
    pages.push_back({"AreaEdge",
                     [](wxWindow* p, const std::shared_ptr<vlm::IModel_CAT>& m) {
                         return MakePage<vlm::CPNL_LandscapeAreaEdge>(p, m, 10031);
                     },
                     L"ID_CPNL_LANDSCAPE_AREA_EDGE",
                     {10134, 10135, 10136},
                     {
                         {L"IDC_CHECK_LPI", 10040, 10237, L"lLPI"},
                         {L"IDC_CHECK_EDGE", 10057, 10238, L"lTE"},
                         {L"IDC_CHECK_ED", 10070, 10239, L"lED"},
                         {L"IDC_CHECK_PA_MN", 10112, 10241, L"lAREA_MN"},
                         {L"IDC_CHECK_PA_AMN", 10118, 10242, L"lAREA_AM"},
                         {L"IDC_CHECK_PA_MD", 10121, 10243, L"lAREA_MD"},
                         {L"IDC_CHECK_PA_RA", 10125, 10244, L"lAREA_RA"},
                         {L"IDC_CHECK_PA_SD", 10128, 10245, L"lAREA_SD"},
                         {L"IDC_CHECK_PA_CV", 10131, 10246, L"lAREA_CV"},
                         {L"Total Area", 10037, 10234, L"lTA"},
                         {L"IDC_CHECK_GYRATE_MN", 10113, 10247, L"lGYRATE_MN"},
                         {L"IDC_CHECK_GYRATE_AMN", 10119, 10248, L"lGYRATE_AM"},
                         {L"IDC_CHECK_GYRATE_MD", 10122, 10249, L"lGYRATE_MD"},
                         {L"IDC_CHECK_GYRATE_RA", 10126, 10250, L"lGYRATE_RA"},
                         {L"IDC_CHECK_GYRATE_SD", 10129, 10251, L"lGYRATE_SD"},
                         {L"IDC_CHECK_GYRATE_CV", 10132, 10252, L"lGYRATE_CV"},
                     }});
    pages.push_back({"Shape",
                     [](wxWindow* p, const std::shared_ptr<vlm::IModel_CAT>& m) {
                         return MakePage<vlm::CPNL_LandscapeShape>(p, m, 10095);
                     },
                     L"ID_CPNL_LANDSCAPE_SHAPE",
                     {10342, 10054, 10043},
                     {
                         {L"IDC_CHECK_SHAPE_MN", 10160, 10253, L"lSHAPE_MN"},
                         {L"IDC_CHECK_SHAPE_MD", 10162, 10255, L"lSHAPE_MD"},
                         {L"IDC_CHECK_SHAPE_RA", 10163, 10256, L"lSHAPE_RA"},
                         {L"IDC_CHECK_SHAPE_SD", 10164, 10257, L"lSHAPE_SD"},
                         {L"IDC_CHECK_SHAPE_CV", 10165, 10258, L"lSHAPE_CV"},
                         {L"IDC_CHECK_FRAC_MN", 10166, 10259, L"lFRAC_MN"},
                         {L"IDC_CHECK_FRAC_MD", 10168, 10261, L"lFRAC_MD"},
                         {L"IDC_CHECK_FRAC_RA", 10169, 10262, L"lFRAC_RA"},
                         {L"IDC_CHECK_FRAC_SD", 10170, 10263, L"lFRAC_SD"},
                         {L"IDC_CHECK_FRAC_CV", 10171, 10264, L"lFRAC_CV"},
                         {L"IDC_CHECK_CIRCLE_MN", 10180, 10277, L"lCIRCLE_MN"},
                         {L"IDC_CHECK_CIRCLE_MD", 10182, 10279, L"lCIRCLE_MD"},
                         {L"IDC_CHECK_CIRCLE_RA", 10183, 10280, L"lCIRCLE_RA"},
                         {L"IDC_CHECK_CIRCLE_SD", 10184, 10281, L"lCIRCLE_SD"},
                         {L"IDC_CHECK_CIRCLE_CV", 10185, 10282, L"lCIRCLE_CV"},
                         {L"IDC_CHECK_CONTIG_MN", 10187, 10283, L"lCONTIG_MN"},
                         {L"IDC_CHECK_CONTIG_MD", 10189, 10285, L"lCONTIG_MD"},
                         {L"IDC_CHECK_CONTIG_RA", 10190, 10286, L"lCONTIG_RA"},
                         {L"IDC_CHECK_CONTIG_SD", 10191, 10287, L"lCONTIG_SD"},
                         {L"IDC_CHECK_CONTIG_CV", 10192, 10288, L"lCONTIG_CV"},
                         {L" IDC_CHECK_PAFRAC", 10097, 10289, L"lPAFRAC"},
                         {L"IDC_CHECK_SHAPE_AM", 10161, 10254, L"lSHAPE_AM"},
                         {L"IDC_CHECK_FRAC_AM", 10167, 10260, L"lFRAC_AM"},
                         {L"IDC_CHECK_PARA_MN", 10154, 10265, L"lPARA_MN"},
                         {L"IDC_CHECK_PARA_AM", 10155, 10266, L"lPARA_AM"},
                         {L"IDC_CHECK_PARA_MD", 10156, 10267, L"lPARA_MD"},
                         {L"IDC_CHECK_PARA_RA", 10157, 10268, L"lPARA_RA"},
                         {L"IDC_CHECK_PARA_SD", 10158, 10269, L"lPARA_SD"},
                         {L"IDC_CHECK_PARA_CV", 10159, 10270, L"lPARA_CV"},
                         {L"IDC_CHECK_CIRCLE_AM", 10181, 10278, L"lCIRCLE_AM"},
                         {L"IDC_CHECK_CONTIG_AM", 10188, 10284, L"lCONTIG_AM"},
                     }});
    pages.push_back({"CoreArea",
                     [](wxWindow* p, const std::shared_ptr<vlm::IModel_CAT>& m) {
                         return MakePage<vlm::CPNL_LandscapeCoreArea>(p, m, 10193);
                     },
                     L"ID_CPNL_LANDSCAPE_CORE_AREA",
                     {10342, 10054, 10043},
                     {
                         {L" IDC_CHECK_CPLAND", 10196, 10291, L"lCPLAND"},
                         {L"IDC_CHECK_TCA", 10195, 10290, L"lTCA"},
                         {L"IDC_CHECK_NDCA", 10197, 10292, L"lNDCA"},
                         {L"IDC_CHECK_DCAD", 10198, 10293, L"lDCAD"},
                         {L"IDC_CHECK_CORE_MN", 10206, 10294, L"lCORE_MN"},
                         {L"IDC_CHECK_CORE_AM", 10207, 10295, L"lCORE_AM"},
                         {L"IDC_CHECK_CORE_MD", 10208, 10296, L"lCORE_MD"},
                         {L"IDC_CHECK_CORE_RA", 10209, 10297, L"lCORE_RA"},
                         {L"IDC_CHECK_CORE_SD", 10210, 10298, L"lCORE_SD"},
                         {L"IDC_CHECK_CORE_CV", 10211, 10299, L"lCORE_CV"},
                         {L"IDC_CHECK_DCORE_MN", 10212, 10300, L"lDCORE_MN"},
                         {L"IDC_CHECK_DCORE_AM", 10213, 10301, L"lDCORE_AM"},
                         {L"IDC_CHECK_DCORE_MD", 10214, 10302, L"lDCORE_MD"},
                         {L"IDC_CHECK_DCORE_RA", 10215, 10303, L"lDCORE_RA"},
                         {L"IDC_CHECK_DCORE_SD", 10216, 10304, L"lDCORE_SD"},
                         {L"IDC_CHECK_DCORE_CV", 10217, 10305, L"lDCORE_CV"},
                         {L"IDC_CHECK_CAI_MN", 10218, 10306, L"lCAI_MN"},
                         {L"IDC_CHECK_CAI_AM", 10219, 10307, L"lCAI_AM"},
                         {L"IDC_CHECK_CAI_MD", 10220, 10308, L"lCAI_MD"},
                         {L"IDC_CHECK_CAI_RA", 10221, 10309, L"lCAI_RA"},
                         {L"IDC_CHECK_CAI_SD", 10222, 10310, L"lCAI_SD"},
                         {L"IDC_CHECK_CAI_CV", 10223, 10311, L"lCAI_CV"},
                     }});
    pages.push_back({"Contrast",
                     [](wxWindow* p, const std::shared_ptr<vlm::IModel_CAT>& m) {
                         return MakePage<vlm::CPNL_LandscapeContrast>(p, m, 10310);
                     },
                     L"ID_CPNL_LANDSCAPE_CONTRAST",
                     {10342, 10054, 10043},
                     {
                         {L"IDC_CHECK_CWED", 10312, 10348, L"lCWED"},
                         {L"ID_CHECK_TECI", 10000, 10349, L"lTECI"},
                         {L"IDC_CHECK_ECON_MN", 10316, 10350, L"lECON_MN"},
                         {L"IDC_CHECK_ECON_AM", 10317, 10351, L"lECON_AM"},
                         {L"IDC_CHECK_ECON_MD", 10318, 10352, L"lECON_MD"},
                         {L"IDC_CHECK_ECON_RA", 10319, 10353, L"lECON_RA"},
                         {L"IDC_CHECK_ECON_SD", 10320, 10354, L"lECON_SD"},
                         {L"IDC_CHECK_ECON_CV", 10321, 10355, L"lECON_CV"},
                     }});
    pages.push_back({"Aggregation",
                     [](wxWindow* p, const std::shared_ptr<vlm::IModel_CAT>& m) {
                         return MakePage<vlm::CPNL_LandscapeAggregation>(p, m, 10257);
                     },
                     L"ID_CPNL_LANDSCAPE_AGGREGATION",
                     {10342, 10054, 10043},
                     {
                         {L"IDC_CHECK_CONTAG", 10333, 10356, L"lCONTAG"},
                         {L" IDC_CHECK_PLADJ", 10334, 10357, L"lPLADJ"},
                         {L"IDC_CHECK_AI", 10343, 10375, L"lAI"},
                         {L"IDC_CHECK_PROX_MN", 10280, 10324, L"lPROX_MN"},
                         {L"IDC_CHECK_PROX_AM", 10281, 10325, L"lPROX_AM"},
                         {L"IDC_CHECK_PROX_MD", 10282, 10326, L"lPROX_MD"},
                         {L"IDC_CHECK_PROX_RA", 10283, 10327, L"lPROX_RA"},
                         {L"IDC_CHECK_PROX_SD", 10284, 10328, L"lPROX_SD"},
                         {L"IDC_CHECK_PROX_CV", 10285, 10329, L"lPROX_CV"},
                         {L"IDC_CHECK_SIMI_MN", 10286, 10330, L"lSIMI_MN"},
                         {L"IDC_CHECK_SIMI_AM", 10287, 10331, L"lSIMI_AM"},
                         {L"IDC_CHECK_SIMI_MD", 10288, 10332, L"lSIMI_MD"},
                         {L"IDC_CHECK_SIMI_RA", 10289, 10333, L"lSIMI_RA"},
                         {L"IDC_CHECK_SIMI_SD", 10290, 10334, L"lSIMI_SD"},
                         {L"IDC_CHECK_SIMI_CV", 10291, 10335, L"lSIMI_CV"},
                         {L"IDC_CHECK_NNE_MN", 10292, 10336, L"lENN_MN"},
                         {L"IDC_CHECK_NNE_AM", 10293, 10337, L"lENN_AM"},
                         {L"IDC_CHECK_NNE_MD", 10294, 10338, L"lENN_MD"},
                         {L"IDC_CHECK_NNE_RA", 10295, 10339, L"lENN_RA"},
                         {L"IDC_CHECK_NNE_SD", 10296, 10340, L"lENN_SD"},
                         {L"IDC_CHECK_NNE_CV", 10297, 10341, L"lENN_CV"},
                         {L"ID_CHK_IJI", 10000, 10358, L"lIJI"},
                         {L"ID_CHECK_PD", 10036, 10236, L"lPD"},
                         {L"IDC_CHECK_DIVISION", 10355, 10362, L"lDIVISION"},
                         {L"IDC_CHECK_MESH", 10357, 10363, L"lMESH"},
                         {L"ID_CHECK_NP", 10471, 10235, L"lNP"},
                         {L"IDC_CHECK_SPLIT", 10356, 10364, L"lSPLIT"},
                         {L"IDC_CHECK_COHESION", 10346, 10360, L"lCOHESION"},
                         {L"ID_CHECK_CONNECT", 10000, 10359, L"lCONNECT"},
                         {L"IDC_CHECK_LSI", 10039, 10240, L"lLSI"},
                     }});
    pages.push_back({"Diversity",
                     [](wxWindow* p, const std::shared_ptr<vlm::IModel_CAT>& m) {
                         return MakePage<vlm::CPNL_LandscapeDiversity>(p, m, 10103);
                     },
                     L"ID_CPNL_LANDSCAPE_DIVERSITY",
                     {10342, 10054, 10043},
                     {
                         {L"IDC_CHECK_PRICH", 10177, 10365, L"lPR"},
                         {L"IDC_CHECK_PRD", 10178, 10366, L"lPRD"},
                         {L"IDC_CHECK_RPR", 10199, 10367, L"lRPR"},
                         {L"IDC_CHECK_SHANDIV", 10229, 10368, L"lSHDI"},
                         {L"IDC_CHECK_SIMPDIV", 10230, 10369, L"lSIDI"},
                         {L" IDC_CHECK_MSIMPDIV", 10240, 10370, L"lMSIDI"},
                         {L"IDC_CHECK_SHANEV", 10262, 10371, L"lSHEI"},
                         {L"IDC_CHECK_SIMPEV", 10263, 10372, L"lSIEI"},
                         {L" IDC_CHECK_MSIMPEV", 10302, 10373, L"lMSIEI"},
                     }});
    // The tables list 16, 31, 22, 8, 30 and 9 boxes, which makes the 116 that the last test
    // counts.
    return pages;
}

// ------------------------------------------------------------------ helpers

// A check box found by its exact control name.
wxCheckBox* FindBox(wxWindow* page, const wxString& name)
{
    // The dynamic_cast returns null when no window has the name or when the window found is not a
    // check box, so callers can assert on the result.
    return dynamic_cast<wxCheckBox*>(wxWindow::FindWindowByName(name, page));
}

// A static text found by its exact control name.
wxStaticText* FindLabel(wxWindow* page, const wxString& name)
{
    return dynamic_cast<wxStaticText*>(wxWindow::FindWindowByName(name, page));
}

// A button of the page found by its control id (the selection buttons and
// the "..." buttons have ids of their own on each page).
wxButton* FindButton(wxWindow* page, int id)
{
    // The search is by id, limited to `page` and its children.
    return dynamic_cast<wxButton*>(wxWindow::FindWindowById(id, page));
}

// Toggles a box the way a click does and sends the box's own event.
void ClickBox(wxCheckBox* box)
{
    // The value is flipped before the event is sent because the page's handler reads the boxes,
    // not the event, when it commits. The event's int is set as well, matching the new state.
    box->SetValue(!box->GetValue());
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(box->GetValue() ? 1 : 0);
    // The event goes through the box's own handler chain synchronously, so the model has been
    // written once this returns.
    box->GetEventHandler()->ProcessEvent(event);
}

void ClickButton(wxButton* button)
{
    // A button click carries no state, so only the id and the source object are set before the
    // event is processed synchronously.
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

// The write sequence a whole-page commit must produce: one pair per box in table order, true only
// for ids in `on`. For example, with a table of three boxes A, B, C and `on` = {B}, this gives
// (A,false), (B,true), (C,false).
std::vector<std::pair<int32_t, bool>> Expected(const PageTable& table, const std::set<int>& on)
{
    std::vector<std::pair<int32_t, bool>> out;
    for (const Box& b : table.boxes)
        out.emplace_back(b.metric_id, on.count(b.metric_id) != 0);
    return out;
}

class PageFixture
{
public:
    // Every test gets a new recording model and a top-level frame to hold the pages it builds.
    PageFixture()
    {
        model = std::make_shared<RecordingModel>();
        frame = new wxFrame(nullptr, wxID_ANY, wxT("landscape page test"));
    }
    ~PageFixture()
    {
        // Destroy deletes the frame and its child pages later rather than at once. The pending
        // events are pumped right after, so that deletion is done before the next test builds its
        // own frame.
        frame->Destroy();
        vlmtest::PumpEvents(0);
    }
    std::shared_ptr<RecordingModel> model;
    wxFrame* frame = nullptr;
};

// ------------------------------------------------------ tests over all pages

class LandscapePage : public ::testing::TestWithParam<PageTable>, public PageFixture
{
protected:
    // The page is built in SetUp, so every test starts from an unchecked page on a new model. An
    // ASSERT failure here stops the test before its body runs.
    void SetUp() override
    {
        built = GetParam().make(frame, model);
        ASSERT_NE(built.window, nullptr);
        ASSERT_NE(built.page, nullptr);
    }
    Built built;
};

// Checks each page's structure: its window name, its layout class, every box's id, initial state
// and catalogue acronym, and the three selection buttons.
TEST_P(LandscapePage, ControlsCarryTheirNamesIdsAndCatalogueMetrics)
{
    const PageTable& table = GetParam();
    EXPECT_EQ(built.window->GetName(), wxString(table.form_name));
    // The layout class is known to the toolkit's run-time class information
    // under its own name, as a panel that can be created by name.
    const wxString layoutClass = wxString(wxT("CPNL_Landscape")) + table.label + wxT("BASE");
    // For example, the AreaEdge row expects the page to report the class
    // CPNL_LandscapeAreaEdgeBASE.
    EXPECT_EQ(built.window->GetClassInfo()->GetClassName(), layoutClass);
    const wxClassInfo* info = wxClassInfo::FindClass(layoutClass);
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->IsKindOf(wxCLASSINFO(wxPanel)));
    // Creating an object by class name must give a panel. It has no parent, so it is deleted here.
    wxObject* made = info->CreateObject();
    EXPECT_NE(dynamic_cast<wxPanel*>(made), nullptr);
    delete made;
    // The catalogue is built independently of the page, so a box that is wired to the wrong metric
    // id shows up as an acronym mismatch.
    auto metrics = vlm::create_Metrics();
    for (const Box& b : table.boxes)
    {
        SCOPED_TRACE(wxString(b.name).ToStdString());
        wxCheckBox* box = FindBox(built.window, b.name);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GetId(), b.control_id);
        EXPECT_FALSE(box->GetValue());  // built unchecked
        EXPECT_EQ(metrics->get_NameOf(b.metric_id), std::wstring(b.acronym));
    }
    const wchar_t* buttonNames[3] = {L"ID_BTN_SELECT_ALL", L"ID_BTN_DESELECT_ALL", L"ID_BTN_INVERT_SELECTION"};
    const wxString captions[3] = {wxT("Select all"), wxT("De-select all"), wxT("Invert selection")};
    // The buttons are found by name here, and then their ids are checked against the table, so
    // both the name and the id must be right.
    for (int i = 0; i < 3; ++i)
    {
        auto* button = dynamic_cast<wxButton*>(wxWindow::FindWindowByName(buttonNames[i], built.window));
        ASSERT_NE(button, nullptr) << buttonNames[i];
        EXPECT_EQ(button->GetId(), table.selection_ids[i]);
        EXPECT_EQ(Unwrapped(button), captions[i]);
    }
}

// Clicking any one box commits every box of the page in table order, not only the one clicked. A
// second click on the same box clears the selection again.
TEST_P(LandscapePage, ClickingABoxWritesTheWholePageInMapOrder)
{
    const PageTable& table = GetParam();
    // A first refresh with hint 0 makes the boxes match the empty selection before any click, and
    // it also gives the page its root; a null root is passed.
    built.page->UpdateFromModel(nullptr, 0);
    for (const Box& b : table.boxes)
    {
        SCOPED_TRACE(wxString(b.name).ToStdString());
        wxCheckBox* box = FindBox(built.window, b.name);
        ASSERT_NE(box, nullptr);
        // Clearing here means each iteration checks only the writes caused by this box's first
        // click.
        model->writes.clear();
        ClickBox(box);
        // With only this box checked, the commit writes true for this id and false for every other
        // id on the page, in order.
        EXPECT_EQ(model->writes, Expected(table, {b.metric_id}));
        EXPECT_EQ(model->selected, std::set<int32_t>{b.metric_id});
        // The second click commits the whole page again with all boxes unchecked, which empties
        // the selection.
        ClickBox(box);
        EXPECT_TRUE(model->selected.empty());
    }
}

// For each box in turn, the model holds only that box's metric. After a hint 0 refresh, exactly
// that box must be checked, which catches two boxes wired to swapped ids.
TEST_P(LandscapePage, UpdateFromModelShowsEachMetricOnItsOwnBox)
{
    const PageTable& table = GetParam();
    for (const Box& b : table.boxes)
    {
        SCOPED_TRACE(wxString(b.name).ToStdString());
        model->selected = {b.metric_id};
        // The selection is replaced before every refresh, so a box checked on the previous round
        // must be unchecked by this one.
        built.page->UpdateFromModel(nullptr, 0);
        for (const Box& other : table.boxes)
            EXPECT_EQ(FindBox(built.window, other.name)->GetValue(), other.metric_id == b.metric_id) << other.name;
    }
    EXPECT_TRUE(model->writes.empty());  // showing the model never writes it
}

// Only hint 0 copies the selection onto the boxes. The boxes are made to match an empty model, the
// model then selects every page metric, and refreshes with hints 1, 2, 3 and 7 must leave every
// box unchecked.
TEST_P(LandscapePage, OtherHintsLeaveTheBoxesAlone)
{
    const PageTable& table = GetParam();
    built.page->UpdateFromModel(nullptr, 0);
    for (const Box& b : table.boxes)
        model->selected.insert(b.metric_id);
    for (int hint : {1, 2, 3, 7})
    {
        built.page->UpdateFromModel(nullptr, hint);
        for (const Box& b : table.boxes)
            EXPECT_FALSE(FindBox(built.window, b.name)->GetValue()) << b.name << " hint " << hint;
    }
}

// Each selection button sets the boxes and commits the page as a whole, and it writes only this
// page's ids. Metric 10004 is not in this table, and it must stay selected through every button.
TEST_P(LandscapePage, SelectionButtonsCommitThePageOnceAndTouchNoOtherMetric)
{
    const PageTable& table = GetParam();
    // A metric of another page and level that must survive every button.
    model->selected = {10004, table.boxes[1].metric_id};
    built.page->UpdateFromModel(nullptr, 0);

    // `all` is what Select all must leave: the outside metric plus every metric on the page.
    std::set<int32_t> all = {10004};
    for (const Box& b : table.boxes)
        all.insert(b.metric_id);

    model->writes.clear();
    ClickButton(FindButton(built.window, table.selection_ids[0]));
    std::set<int> pageIds;
    for (const Box& b : table.boxes)
        pageIds.insert(b.metric_id);
    EXPECT_EQ(model->writes, Expected(table, pageIds));
    EXPECT_EQ(model->selected, all);

    // Select all again: every id written again, nothing changes.
    model->writes.clear();
    // Select all is pressed again with every box already checked. It still writes one entry per
    // box, and the selection stays the same.
    ClickButton(FindButton(built.window, table.selection_ids[0]));
    EXPECT_EQ(model->writes.size(), table.boxes.size());
    EXPECT_EQ(model->selected, all);

    model->writes.clear();
    ClickButton(FindButton(built.window, table.selection_ids[1]));
    // De-select all writes false for every box, and it leaves the outside metric selected.
    EXPECT_EQ(model->writes, Expected(table, {}));
    EXPECT_EQ(model->selected, std::set<int32_t>{10004});
    for (const Box& b : table.boxes)
        EXPECT_FALSE(FindBox(built.window, b.name)->GetValue());

    // Invert from a partial selection, twice.
    model->selected = {10004, table.boxes[0].metric_id};
    built.page->UpdateFromModel(nullptr, 0);
    model->writes.clear();
    ClickButton(FindButton(built.window, table.selection_ids[2]));
    // Inverting from {first box} must write true for every other box and false for the first.
    std::set<int> inverted = pageIds;
    inverted.erase(table.boxes[0].metric_id);
    EXPECT_EQ(model->writes, Expected(table, inverted));
    // The writes are not cleared before the second invert, so the count covers both commits. For
    // the 8-box contrast page that is 16 writes, and the selection is back to the outside metric
    // plus the first box.
    ClickButton(FindButton(built.window, table.selection_ids[2]));
    EXPECT_EQ(model->writes.size(), 2 * table.boxes.size());
    EXPECT_EQ(model->selected, (std::set<int32_t>{10004, table.boxes[0].metric_id}));
}

// A commit with no click writes back exactly what the last hint 0 refresh showed. The boxes at
// even positions are selected: for an 8-box page that is positions 0, 2, 4 and 6.
TEST_P(LandscapePage, CommitAfterRefreshWritesBackWhatTheModelHeld)
{
    const PageTable& table = GetParam();
    std::set<int> chosen;
    for (size_t i = 0; i < table.boxes.size(); i += 2)
        chosen.insert(table.boxes[i].metric_id);
    model->selected.insert(chosen.begin(), chosen.end());
    built.page->UpdateFromModel(nullptr, 0);
    model->writes.clear();
    built.page->CommitToModel();
    EXPECT_EQ(model->writes, Expected(table, chosen));
}

// After a new model is attached, refreshes read from it and clicks write to it. The first model,
// which the page was built with, gets no more writes.
TEST_P(LandscapePage, ANewModelReplacesTheOldOne)
{
    const PageTable& table = GetParam();
    auto second = std::make_shared<RecordingModel>();
    second->selected = {table.boxes.back().metric_id};
    // The refresh below runs after the new model is attached, so the last box shows the new
    // model's selection.
    built.page->AttachModel(second);
    built.page->UpdateFromModel(nullptr, 0);
    EXPECT_TRUE(FindBox(built.window, table.boxes.back().name)->GetValue());
    ClickBox(FindBox(built.window, table.boxes.front().name));
    // One click commits the whole page, so the new model gets one write per box and the old model
    // gets none.
    EXPECT_TRUE(model->writes.empty());
    EXPECT_EQ(second->writes.size(), table.boxes.size());
}

// One copy of every LandscapePage test per table row, named after the row label, for example
// LandscapePage.ClickingABoxWritesTheWholePageInMapOrder/Shape.
INSTANTIATE_TEST_SUITE_P(AllSix, LandscapePage, ::testing::ValuesIn(Pages()),
                         [](const ::testing::TestParamInfo<PageTable>& info) { return std::string(info.param.label); });

// ---------------------------------------------------------- core area page

TEST(LandscapeCoreAreaPage, PercentageBoxIsHiddenButStillSelectedByTheButtons)
{
    // This test builds its page by hand, without the parameterised fixture, so it can check the
    // hidden box on the core area page.
    PageFixture f;
    Built built = MakePage<vlm::CPNL_LandscapeCoreArea>(f.frame, f.model, 10193);
    wxCheckBox* cpland = FindBox(built.window, wxT(" IDC_CHECK_CPLAND"));
    ASSERT_NE(cpland, nullptr);
    // The percentage box (metric 10291 in the table) can be found by name, but it is neither shown
    // nor enabled, so a user cannot click it.
    EXPECT_FALSE(cpland->IsShown());
    EXPECT_FALSE(cpland->IsEnabled());

    // A model holding lCPLAND keeps it through clicks on visible boxes.
    f.model->selected = {10291};
    // The hidden box is still checked by a hint 0 refresh, and it is committed with the page.
    built.page->UpdateFromModel(nullptr, 0);
    ClickBox(FindBox(built.window, wxT("IDC_CHECK_TCA")));
    // Clicking the visible TCA box (10290) commits the whole page, and the hidden box keeps 10291
    // selected.
    EXPECT_EQ(f.model->selected, (std::set<int32_t>{10290, 10291}));

    ClickButton(FindButton(built.window, 10054));
    EXPECT_TRUE(f.model->selected.empty());
    // 10054 and 10342 are the shared De-select all and Select all ids from the table. Select all
    // then selects all 22 metrics of the core area table, the hidden one included.
    ClickButton(FindButton(built.window, 10342));
    EXPECT_EQ(f.model->selected.size(), 22u);
    EXPECT_EQ(f.model->selected.count(10291), 1u);
}

// ---------------------------------------------------------- area and edge page

TEST(LandscapeAreaEdgePage, BackgroundEdgeLineFollowsTheStoredPercentage)
{
    // The background line reads numeric 30000 from the model. Before any refresh it shows the zero
    // wording.
    PageFixture f;
    Built built = MakePage<vlm::CPNL_LandscapeAreaEdge>(f.frame, f.model, 10031);
    wxStaticText* line = dynamic_cast<vlm::CPNL_LandscapeAreaEdge*>(built.window)->m_lblBackgroundEdge;
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetName(), wxT("wxID_STATIC"));
    EXPECT_EQ(Unwrapped(line), wxT("Do not count any background / boundary interface as edge."));

    // 0 and 100 have their own sentences, and any other value is shown with a percent sign. 25.9
    // is not rounded, and values below 0 or above 100 are still shown as given.
    const std::pair<double, const wchar_t*> cases[] = {
        {0, L"Do not count any background / boundary interface as edge."},
        {100, L"Count all background / boundary interface as edge."},
        {25, L"Count only 25% background / boundary interface as edge."},
        {25.9, L"Count only 25.9% background / boundary interface as edge."},  // as held
        {150, L"Count only 150% background / boundary interface as edge."},
        {-1, L"Count only -1% background / boundary interface as edge."},
    };
    // Each case stores the value and refreshes with hint 0, which rewrites this line.
    for (const auto& c : cases)
    {
        f.model->numerics[30000] = c.first;
        built.page->UpdateFromModel(nullptr, 0);
        EXPECT_EQ(Unwrapped(line), wxString(c.second)) << c.first;
    }

    // Hint 2 rewrites the line only; hints 1 and 3 leave it.
    f.model->selected = {10237};
    f.model->numerics[30000] = 40;
    // The line still shows -1, the last case above, after hints 1 and 3 although the model now
    // holds 40. Hint 2 then shows 40 but does not refresh the boxes: LPI stays unchecked though
    // 10237 is selected.
    built.page->UpdateFromModel(nullptr, 1);
    built.page->UpdateFromModel(nullptr, 3);
    EXPECT_EQ(Unwrapped(line), wxT("Count only -1% background / boundary interface as edge."));
    built.page->UpdateFromModel(nullptr, 2);
    EXPECT_EQ(Unwrapped(line), wxT("Count only 40% background / boundary interface as edge."));
    EXPECT_FALSE(FindBox(built.window, wxT("IDC_CHECK_LPI"))->GetValue());
}

// The change button opens the proportion dialog preset with the stored value. OK writes the chosen
// value and asks the root for one refresh with hint 2, and that refresh is what updates this
// page's line.
TEST(LandscapeAreaEdgePage, ProportionDialogWritesOnOkAndRefreshesTheTreeWithHint2)
{
    PageFixture f;
    Built built = MakePage<vlm::CPNL_LandscapeAreaEdge>(f.frame, f.model, 10031);
    RootRecorder root;
    root.pages = {built.page};
    // This first refresh tells the page which root to notify. Because `root.pages` holds the page,
    // the hint 2 request comes back to the page.
    built.page->UpdateFromModel(&root, 0);
    wxButton* change = FindButton(built.window, 10255);
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->GetName(), wxT("ID_BTN_BK_BG_EDGE_CHANGE"));

    int preset = -99;
    int answer = wxID_OK;
    int choose = 40;
    // The answerer takes the place of the user for each modal dialog. It records the preset, sets
    // `choose`, and returns `answer`, and both values can be changed between clicks. Any other
    // dialog is cancelled.
    vlmtest::ModalAnswerer answerer([&](wxDialog* d) -> int {
        auto* dialog = dynamic_cast<vlm::CDLG_BackgroundProportion*>(d);
        if (!dialog)
            return wxID_CANCEL;
        preset = dialog->GetProportion();
        dialog->SetProportion(choose);
        return answer;
    });

    f.model->numerics[30000] = 25;
    ClickButton(change);
    // The dialog was preset from the stored 25, not from the line's text.
    EXPECT_EQ(preset, 25);
    EXPECT_EQ(f.model->numerics[30000], 40);
    ASSERT_EQ(root.calls.size(), 1u);
    // The page sends the request with a null root and hint 2. That it appears here also shows the
    // page kept the root from the refresh at the top.
    EXPECT_EQ(root.calls[0], (std::pair<vlm::IUpdateableWND*, int>{nullptr, 2}));
    EXPECT_EQ(Unwrapped(dynamic_cast<vlm::CPNL_LandscapeAreaEdge*>(built.window)->m_lblBackgroundEdge),
              wxT("Count only 40% background / boundary interface as edge."));

    // OK without a change still writes and refreshes.
    f.model->numeric_writes.clear();
    // OK with the preset left at 40 still writes 40 once and asks for a second refresh.
    ClickButton(change);
    EXPECT_EQ(f.model->numeric_writes, (std::vector<std::pair<int32_t, double>>{{30000, 40}}));
    EXPECT_EQ(root.calls.size(), 2u);

    // Cancel writes nothing and refreshes nothing.
    answer = wxID_CANCEL;
    choose = 100;
    f.model->numeric_writes.clear();
    // On Cancel the dialog value of 100 is discarded: nothing is written, no refresh is requested,
    // and 30000 stays 40.
    ClickButton(change);
    EXPECT_TRUE(f.model->numeric_writes.empty());
    EXPECT_EQ(root.calls.size(), 2u);
    EXPECT_EQ(f.model->numerics[30000], 40);
}

// ---------------------------------------------------------- aggregation page

class ChangeValueScript
{
public:
    // Answers the change-value dialog with the given text (OK), or cancels
    // when text is null; message boxes are answered with OK.
    explicit ChangeValueScript(const wchar_t** text)
        : answerer([this, text](wxDialog* d) {
              // Only the change-value dialog is scripted. Its title and preset are recorded on
              // every opening, whatever the answer is.
              if (auto* dialog = dynamic_cast<vlm::CDLG_ChangeValue*>(d))
              {
                  titles.push_back(dialog->GetTitle());
                  presets.push_back(dialog->m_Value);
                  // `text` points at the test's own variable, so each click reads whatever the
                  // test assigned last. Setting it to null turns the next opening into a Cancel.
                  if (!*text)
                      return static_cast<int>(wxID_CANCEL);
                  dialog->m_Value = *text;
                  return static_cast<int>(wxID_OK);
              }
              // Any other modal dialog, such as the error message box, gets OK, so a refused entry
              // does not block the test.
              return static_cast<int>(wxID_OK);
          })
    {
    }
    // One entry per opening of the change-value dialog, in order. The test reads the latest one
    // with back().
    std::vector<wxString> titles;
    std::vector<wxString> presets;
    vlmtest::ModalAnswerer answerer;
};

// The radius line reads numeric 30003 and the threshold line reads 30006. Each hint rewrites a
// different set of lines, as the refreshes below show.
TEST(LandscapeAggregationPage, ParameterLinesFollowTheModelByHint)
{
    PageFixture f;
    Built built = MakePage<vlm::CPNL_LandscapeAggregation>(f.frame, f.model, 10257);
    wxStaticText* radius = FindLabel(built.window, wxT("ID_LBL_SEARCH_RADIUS"));
    wxStaticText* threshold = FindLabel(built.window, wxT("IDC_STATIC"));
    ASSERT_NE(radius, nullptr);
    ASSERT_NE(threshold, nullptr);
    // Before any refresh, both lines show the unknown wording.
    EXPECT_EQ(Unwrapped(radius), wxT("Search radius is unknown."));
    EXPECT_EQ(Unwrapped(threshold), wxT("Threshold distance is unknown."));

    f.model->numerics[30003] = 0;
    f.model->numerics[30006] = 120.5;
    built.page->UpdateFromModel(nullptr, 0);
    // Zero is shown as a number, and both values are shown with two decimals: 120.5 becomes
    // 120.50.
    EXPECT_EQ(Unwrapped(radius), wxT("Search radius is 0.00."));
    EXPECT_EQ(Unwrapped(threshold), wxT("Threshold distance is 120.50."));

    f.model->numerics[30003] = 300;
    f.model->numerics[30006] = -5;
    // Hint 2 leaves the radius line as it was, so the new 300 does not show yet.
    built.page->UpdateFromModel(nullptr, 2);
    EXPECT_EQ(Unwrapped(radius), wxT("Search radius is 0.00."));
    // Hint 3 rewrites only the threshold line, and the negative -5 shows as unknown while the
    // radius stays at 0.00.
    built.page->UpdateFromModel(nullptr, 3);
    EXPECT_EQ(Unwrapped(radius), wxT("Search radius is 0.00."));
    EXPECT_EQ(Unwrapped(threshold), wxT("Threshold distance is unknown."));
    f.model->numerics[30006] = 1000;
    // Hint 1 rewrites both lines: 300 and 1000 appear together.
    built.page->UpdateFromModel(nullptr, 1);
    EXPECT_EQ(Unwrapped(radius), wxT("Search radius is 300.00."));
    EXPECT_EQ(Unwrapped(threshold), wxT("Threshold distance is 1000.00."));
}

// The radius and threshold buttons each open the change-value dialog with their own title. A valid
// new value is written and followed by one root refresh: hint 1 for the radius and hint 3 for the
// threshold. Refused entries show an error message and write nothing.
TEST(LandscapeAggregationPage, SearchRadiusAndThresholdChangeThroughTheDialog)
{
    PageFixture f;
    Built built = MakePage<vlm::CPNL_LandscapeAggregation>(f.frame, f.model, 10257);
    RootRecorder root;
    root.pages = {built.page};
    // This first refresh gives the page its root and leaves the radius line known, which is why
    // the preset below comes from the model rather than from the line.
    built.page->UpdateFromModel(&root, 0);
    wxStaticText* radius = FindLabel(built.window, wxT("ID_LBL_SEARCH_RADIUS"));
    wxButton* radiusButton = FindButton(built.window, 10255);
    wxButton* thresholdButton = FindButton(built.window, 10256);
    ASSERT_NE(radiusButton, nullptr);
    ASSERT_NE(thresholdButton, nullptr);
    EXPECT_EQ(radiusButton->GetName(), wxT("ID_BTN_SEARCH_RADIUS_CHANGE"));
    EXPECT_EQ(thresholdButton->GetName(), wxT("ID_BTN_THRESHOLD_CHANGE"));

    // The script reads this variable on every dialog opening, so reassigning it changes the answer
    // for the next click.
    const wchar_t* text = L"";
    ChangeValueScript script(&text);

    // Unknown value: empty preset; OK with the empty text is an error.
    ClickButton(radiusButton);
    ASSERT_EQ(script.presets.size(), 1u);
    EXPECT_EQ(script.presets[0], wxT(""));
    EXPECT_EQ(script.titles[0], wxT("Changing search radius"));
    // SawMessage is the answerer's check that a message box with this text was shown.
    EXPECT_TRUE(script.answerer.SawMessage(wxT("Wrong entry for Search radius: please try again")));
    EXPECT_TRUE(f.model->numeric_writes.empty());
    EXPECT_TRUE(root.calls.empty());

    text = L"250";
    ClickButton(radiusButton);
    // A valid entry of 250 is written, the page asks the root for one refresh with hint 1, and the
    // recorder passes that back to the page, which rewrites the line.
    EXPECT_EQ(f.model->numerics[30003], 250);
    ASSERT_EQ(root.calls.size(), 1u);
    EXPECT_EQ(root.calls[0].second, 1);
    EXPECT_EQ(Unwrapped(radius), wxT("Search radius is 250.00."));

    // The same value again: preset shows it, nothing written, no refresh.
    f.model->numeric_writes.clear();
    ClickButton(radiusButton);
    // The preset is the stored value in two-decimal form. OK with the same text writes nothing and
    // requests no refresh.
    EXPECT_EQ(script.presets.back(), wxT("250.00"));
    EXPECT_TRUE(f.model->numeric_writes.empty());
    EXPECT_EQ(root.calls.size(), 1u);

    // Cancel changes nothing.
    text = nullptr;
    ClickButton(radiusButton);
    EXPECT_TRUE(f.model->numeric_writes.empty());
    EXPECT_EQ(root.calls.size(), 1u);

    // Threshold: a distance is stored as entered; a negative one is refused, as the check refuses it.
    text = L"7.5";
    ClickButton(thresholdButton);
    EXPECT_EQ(script.titles.back(), wxT("Changing threshold distance"));
    // The 7.5 is stored as typed, and the refresh that follows it uses hint 3, not hint 1.
    EXPECT_EQ(f.model->numerics[30006], 7.5);
    ASSERT_EQ(root.calls.size(), 2u);
    EXPECT_EQ(root.calls[1].second, 3);

    // A non-number and a negative number are each refused. The error message appears and 30006
    // keeps 7.5.
    for (const wchar_t* bad : {L"abc", L"-7.5"})
    {
        text = bad;
        ClickButton(thresholdButton);
    }
    EXPECT_TRUE(script.answerer.SawMessage(wxT("Wrong entry for Threshold distance: please try again")));
    EXPECT_EQ(f.model->numerics[30006], 7.5);
}

// The preset is the value held, whatever its decimals: OK with no change
// writes nothing.
TEST(LandscapeAggregationPage, OkOnAPresetWithMoreThanTwoDecimalsKeepsTheValue)
{
    // The radius is set after the refresh, so the line still shows the zero value while the model
    // already holds six decimals.
    PageFixture f;
    Built built = MakePage<vlm::CPNL_LandscapeAggregation>(f.frame, f.model, 10257);
    built.page->UpdateFromModel(nullptr, 0);
    f.model->numerics[30003] = 12.345678;
    // OK is returned without touching the dialog, so the preset text comes back as typed by the
    // page.
    vlmtest::ModalAnswerer answerer([](wxDialog* d) {
        return dynamic_cast<vlm::CDLG_ChangeValue*>(d) ? static_cast<int>(wxID_OK) : static_cast<int>(wxID_CANCEL);
    });
    ClickButton(FindButton(built.window, 10255));
    // The value keeps all its decimals. If the preset were the two-decimal text, OK would have
    // written 12.35.
    EXPECT_EQ(f.model->numerics[30003], 12.345678);
}

// ---------------------------------------------------------- diversity page

TEST(LandscapeDiversityPage, MaximumNumberOfClassesChangesAndRefreshesOnlyThisPage)
{
    // The diversity page's change button edits numeric 30009 and then refreshes only itself. The
    // root sees no request, which the empty `root.pages` together with the empty `calls` checks
    // below confirm.
    PageFixture f;
    Built built = MakePage<vlm::CPNL_LandscapeDiversity>(f.frame, f.model, 10103);
    RootRecorder root;
    // This refresh sets the root; since the root has no pages listed, any request the page sent
    // would only be recorded.
    built.page->UpdateFromModel(&root, 0);
    wxStaticText* line = FindLabel(built.window, wxT("IDC_STATIC_NCLASSES"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(Unwrapped(line), wxT("The maximum number of classes is unknown."));
    wxButton* change = FindButton(built.window, 10255);
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->GetName(), wxT("ID_BTN_MAX_CLASS_NUMBER_CHANGE"));

    const wchar_t* text = L"25";
    ChangeValueScript script(&text);
    ClickButton(change);
    EXPECT_EQ(script.titles.back(), wxT("Changing maximum number of classes"));
    EXPECT_EQ(script.presets.back(), wxT(""));
    // The typed 25 is stored, the line shows it as a whole number with no decimals, and no request
    // reaches the root.
    EXPECT_EQ(f.model->numerics[30009], 25);
    EXPECT_EQ(Unwrapped(line), wxT("The maximum number of classes is 25."));
    EXPECT_TRUE(root.calls.empty());

    // The refresh after a change shows the boxes again from the model.
    f.model->selected = {10367};
    text = L"30";
    // The page's own refresh after the change also copies the selection onto the boxes, so RPR
    // (10367) becomes checked with no hint 0 refresh from outside.
    ClickButton(change);
    EXPECT_EQ(script.presets.back(), wxT("25"));
    EXPECT_TRUE(FindBox(built.window, wxT("IDC_CHECK_RPR"))->GetValue());

    // The same value: nothing written.
    f.model->numeric_writes.clear();
    // The same 30 again writes nothing.
    ClickButton(change);
    EXPECT_TRUE(f.model->numeric_writes.empty());

    // Entries that are not 32-bit base-10 integers.
    for (const wchar_t* bad : {L"", L"2.5", L"2147483648", L"12abc", L"0x10"})
    {
        // These entries are refused: empty text, a decimal, 2147483648 (one above the largest
        // 32-bit int), trailing letters and hex. The writes are never cleared in this loop, so
        // each check covers every entry tried so far.
        text = bad;
        ClickButton(change);
        EXPECT_TRUE(f.model->numeric_writes.empty()) << wxString(bad);
    }
    EXPECT_TRUE(script.answerer.SawMessage(wxT("Wrong entry for Maximum number of classes: please try again")));
    EXPECT_EQ(f.model->numerics[30009], 30);

    // Fewer than one class is refused where it is typed, as the check refuses it.
    for (const wchar_t* bad : {L"-3", L"0"})
    {
        text = bad;
        ClickButton(change);
        EXPECT_TRUE(f.model->numeric_writes.empty()) << wxString(bad);
    }
    EXPECT_EQ(f.model->numerics[30009], 30);
    text = L"5000";
    ClickButton(change);
    EXPECT_EQ(f.model->numerics[30009], 5000);
    text = L"1";
    ClickButton(change);
    EXPECT_EQ(Unwrapped(line), wxT("The maximum number of classes is 1."));
    ClickButton(change);
    EXPECT_EQ(script.presets.back(), wxT("1"));
    // No change on this page, accepted or refused, ever sent a request to the root.
    EXPECT_TRUE(root.calls.empty());
}

TEST(LandscapeDiversityPage, OtherHintsLeaveTheLineAlone)
{
    PageFixture f;
    Built built = MakePage<vlm::CPNL_LandscapeDiversity>(f.frame, f.model, 10103);
    built.page->UpdateFromModel(nullptr, 0);
    f.model->numerics[30009] = 12;
    // Only hint 0 rewrites the classes line. After hints 1 to 3, the 12 in the model is not shown.
    for (int hint : {1, 2, 3})
        built.page->UpdateFromModel(nullptr, hint);
    EXPECT_EQ(Unwrapped(FindLabel(built.window, wxT("IDC_STATIC_NCLASSES"))),
              wxT("The maximum number of classes is unknown."));
}

// ------------------------------------------------------- across the pages

TEST(LandscapePages, SearchRadiusChangeShowsOnEveryAggregationPage)
{
    // A radius change on the landscape page must reach the class and patch aggregation pages
    // through the shared root. All three pages share one model.
    PageFixture f;
    Built landscape = MakePage<vlm::CPNL_LandscapeAggregation>(f.frame, f.model, 10257);
    auto* cls = new vlm::CPNL_ClassAggregation();
    cls->AttachModel(f.model);
    // The class page is built by hand in the same order MakePage uses: model first, then Create.
    cls->Create(f.frame, 10257, wxDefaultPosition, wxDefaultSize, wxBORDER_SUNKEN);
    auto* patch = new vlm::CPNL_PatchAggregation();
    patch->AttachModel(f.model);
    patch->Create(f.frame, 10409, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
    RootRecorder root;
    // The recorder passes each request on to all three pages, and the hint 0 call below also gives
    // each page this recorder as its root.
    root.pages = {cls, patch, landscape.page};
    root.UpdateFromModel(nullptr, 0);
    root.calls.clear();

    const wchar_t* text = L"480";
    ChangeValueScript script(&text);
    ClickButton(FindButton(landscape.window, 10255));
    ASSERT_EQ(root.calls.size(), 1u);
    // One hint 1 request from the landscape page is enough: the recorder passes it on, and every
    // page rewrites its radius line from the model.
    EXPECT_EQ(root.calls[0].second, 1);
    EXPECT_EQ(Unwrapped(FindLabel(landscape.window, wxT("ID_LBL_SEARCH_RADIUS"))), wxT("Search radius is 480.00."));
    // The class and patch pages expose their lines as members, so they are read directly instead
    // of being found by name.
    EXPECT_EQ(Unwrapped(cls->m_lblSearchRadius), wxT("Search radius is 480.00."));
    EXPECT_EQ(Unwrapped(patch->m_lblSearchRadius), wxT("Search radius is 480.00."));
}

// A proportion change on the landscape area and edge page must also show on the class area and
// edge page, which reads the same model value through the shared root refresh.
TEST(LandscapePages, ProportionChangeShowsOnBothAreaEdgePages)
{
    PageFixture f;
    Built landscape = MakePage<vlm::CPNL_LandscapeAreaEdge>(f.frame, f.model, 10031);
    auto* cls = new vlm::CPNL_ClassAreaEdge();
    cls->AttachModel(f.model);
    cls->Create(f.frame, 10031, wxDefaultPosition, wxDefaultSize, wxBORDER_SUNKEN);
    RootRecorder root;
    root.pages = {cls, landscape.page};
    root.UpdateFromModel(nullptr, 0);

    // Every proportion dialog gets 40 and OK. Any other dialog is cancelled.
    vlmtest::ModalAnswerer answerer([](wxDialog* d) -> int {
        auto* dialog = dynamic_cast<vlm::CDLG_BackgroundProportion*>(d);
        if (!dialog)
            return wxID_CANCEL;
        dialog->SetProportion(40);
        return wxID_OK;
    });
    ClickButton(FindButton(landscape.window, 10255));
    const wxString expected = wxT("Count only 40% background / boundary interface as edge.");
    EXPECT_EQ(Unwrapped(dynamic_cast<vlm::CPNL_LandscapeAreaEdge*>(landscape.window)->m_lblBackgroundEdge), expected);
    EXPECT_EQ(Unwrapped(cls->m_lblBackgroundEdge), expected);
}

// GetLabelText strips mnemonic markers from the caption. An ampersand shows in the result only
// when the caption escapes it, so this check confirms that escaping.
TEST(LandscapePages, InterspersionCaptionShowsItsAmpersand)
{
    PageFixture f;
    Built built = MakePage<vlm::CPNL_LandscapeAggregation>(f.frame, f.model, 10257);
    // FindBox is not checked for null here, so a missing box would crash this test rather than
    // fail it.
    EXPECT_EQ(FindBox(built.window, wxT("ID_CHK_IJI"))->GetLabelText(),
              wxT("Interspersion & Juxtaposition Index (IJI)"));
}

// The six pages are built on a model created by `create_Model_CAT(1)`. Select all on each page
// must select every box's metric there, and a second press must not add to the tracker count.
// After all six pages the model counts 116 selected metrics under the level the test passes as 4.
TEST(LandscapePages, SelectAllOnEverySixPagesSelectsTheLandscapeMetricsOfTheRealModel)
{
    // The tracker counts notices for the whole test. The count is read before and after each
    // second press, and it must be above zero at the end, once the first presses have run.
    vlmtest::TrackerCapture tracker;
    // This test does not use the fixture: the model, the frame and the cleanup at the end are its
    // own.
    std::shared_ptr<vlm::IModel_CAT> model = vlm::create_Model_CAT(1);
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, wxT("landscape pages"));
    size_t boxes = 0;
    for (const PageTable& table : Pages())
    {
        Built built = table.make(frame, model);
        built.page->UpdateFromModel(nullptr, 0);
        // The page is refreshed once first, so its boxes show what the earlier pages already
        // selected, which is nothing on this page. Then Select all commits all of the page's
        // boxes.
        ClickButton(FindButton(built.window, table.selection_ids[0]));
        for (const Box& b : table.boxes)
            EXPECT_TRUE(model->get_MetricSelected(b.metric_id)) << b.acronym;
        boxes += table.boxes.size();

        // Pressed again: every id is written again, the document is not
        // modified any further.
        const size_t notices = tracker.count();
        ClickButton(FindButton(built.window, table.selection_ids[0]));
        // Writing true to metrics that are already selected adds no notice.
        EXPECT_EQ(tracker.count(), notices) << table.label;
    }
    // 116 is the sum of the six tables (16 + 31 + 22 + 8 + 30 + 9). The model's count of selected
    // metrics must match it, so no page selected anything outside its own table.
    EXPECT_EQ(boxes, 116u);
    EXPECT_EQ(model->CountSelectedMetrics(4, true), 116);
    // None of the 116 writes selected a metric under the other two levels checked, 3 and 2.
    EXPECT_EQ(model->CountSelectedMetrics(3, true), 0);
    EXPECT_EQ(model->CountSelectedMetrics(2, true), 0);
    EXPECT_FALSE(model->get_MetricSelected(10361));  // lCONNECTEDNESS: on no page
    EXPECT_FALSE(model->get_MetricSelected(10233));  // lLID: on no page
    EXPECT_GT(tracker.count(), 0u);
    // The frame is destroyed and events pumped here as in PageFixture, since this test does not
    // use the fixture.
    frame->Destroy();
    vlmtest::PumpEvents(0);
}

}  // namespace
