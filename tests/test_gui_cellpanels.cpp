// The continuous model's parameter pages: created by class name through the
// toolkit, and the two cell-level pages as the cell notebook builds them.

#include <gtest/gtest.h>

#include <memory>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tooltip.h>

#include "support/gui_test_main.h"
#include "support/test_support.h"

#include "vlm_gui/continuous.h"
#include "vlm_gui/forms/pnl_parameterscategorical_base.h"
#include "vlm_gui/pnl_cellconnectedness.h"
#include "vlm_gui/pnl_cellneighborhoodsimilarity.h"
#include "vlm_gui/pnl_continuousparameters.h"

#include "vlm_core/model_cat.h"
#include "vlm_core/numerics.h"

namespace {

// Owns a top-level frame that is shown for one test. Destroying a top-level wx window is deferred,
// so the destructor pumps events to let the deletion finish.
struct TestFrame {
    wxFrame* frame;
    TestFrame() : frame(new wxFrame(nullptr, wxID_ANY, wxT("test"))) { frame->Show(); }
    ~TestFrame() { frame->Destroy(); vlmtest::PumpEvents(); }
};

// Delivers a command event from the control to its own handler, as a click would, without changing
// the control's value; callers set the value first. Radio events carry 1 as their int.
void Click(wxWindow* control, wxEventType type)
{
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    if (type == wxEVT_RADIOBUTTON)
        event.SetInt(1);
    // ProcessEvent runs the matching handler before returning.
    control->GetEventHandler()->ProcessEvent(event);
}

// One control of a page as the layout names it.
struct Control {
    // The window name passed to FindWindowByName.
    const wxChar* name;
    int id;
    enum Kind { Radio, Text, Button } kind;
    // Read only for the Radio kind.
    bool selected;  // radio buttons: selected at the start
};

// Each control must be found by name under the page and be its direct child with the given id. It
// must also match its kind: a radio as listed, an empty text field, or a button labelled "...".
void ExpectControls(wxWindow* page, const std::vector<Control>& controls)
{
    for (const Control& c : controls) {
        // The search covers all descendants of the page, so the parent check below is what
        // requires a direct child.
        wxWindow* w = wxWindow::FindWindowByName(c.name, page);
        ASSERT_NE(nullptr, w) << c.name;
        EXPECT_EQ(page, w->GetParent()) << c.name;
        EXPECT_EQ(c.id, w->GetId()) << c.name;
        switch (c.kind) {
        case Control::Radio: {
            auto* radio = dynamic_cast<wxRadioButton*>(w);
            // A failed ASSERT returns from this function, so the controls after it are not
            // checked.
            ASSERT_NE(nullptr, radio) << c.name;
            EXPECT_EQ(c.selected, radio->GetValue()) << c.name;
            break;
        }
        case Control::Text: {
            auto* text = dynamic_cast<wxTextCtrl*>(w);
            ASSERT_NE(nullptr, text) << c.name;
            EXPECT_TRUE(text->GetValue().empty()) << c.name;
            break;
        }
        case Control::Button:
            ASSERT_NE(nullptr, dynamic_cast<wxButton*>(w)) << c.name;
            EXPECT_EQ(wxT("..."), static_cast<wxButton*>(w)->GetLabel()) << c.name;
            break;
        }
    }
}

// The captions of the size fields, in page order.
std::vector<wxString> StaticCaptions(wxWindow* page)
{
    // Collects the labels of direct static text children in child-list order, and requires each of
    // them to use wxID_STATIC and the name wxID_STATIC.
    std::vector<wxString> captions;
    for (wxWindow* child : page->GetChildren())
        if (auto* text = dynamic_cast<wxStaticText*>(child)) {
            EXPECT_EQ(wxID_STATIC, text->GetId());
            EXPECT_EQ(wxT("wxID_STATIC"), text->GetName());
            captions.push_back(text->GetLabel());
        }
    return captions;
}

}  // namespace

// Each class must be creatable by name through wx's runtime type system, report that same name,
// derive from wxPanel, and come back without a native window, parent or children.
TEST(GuiCellPanels, EachPageIsCreatedByItsClassNameAsABarePanel)
{
    const wxChar* names[] = {wxT("CPNL_CellConnectedness"), wxT("CPNL_CellNeighborhoodSimilarity"),
                             wxT("CPNL_ContinuousParameters"), wxT("CPNL_ParametersCategoricalBASE")};
    for (const wxChar* name : names) {
        wxObject* object = wxCreateDynamicObject(name);
        ASSERT_NE(nullptr, object) << name;
        EXPECT_EQ(wxString(name), object->GetClassInfo()->GetClassName()) << name;
        EXPECT_TRUE(object->IsKindOf(wxCLASSINFO(wxPanel))) << name;
        auto* panel = static_cast<wxPanel*>(object);
        // A null handle shows that default construction did not create the window.
        EXPECT_EQ(nullptr, panel->GetHandle()) << name;
        EXPECT_EQ(nullptr, panel->GetParent()) << name;
        EXPECT_TRUE(panel->GetChildren().empty()) << name;
        delete panel;
    }
    // Their controls stay unbuilt, and the option handler of the parameter
    // page, which has no controls, touches none.
    vlm::CPNL_ContinuousParameters parameters;
    // Before any build, the control pointers are null.
    EXPECT_EQ(nullptr, parameters.m_Control1);
    EXPECT_EQ(nullptr, parameters.m_Control11);
    wxCommandEvent option(wxEVT_RADIOBUTTON, 10381);
    parameters.OnOptionChanged(option);
    CPNL_ParametersCategoricalBASE categorical;
    EXPECT_EQ(nullptr, categorical.m_Radio10442);
    EXPECT_EQ(nullptr, categorical.m_Button10703);
    // The text member starts as an empty string.
    EXPECT_TRUE(categorical.m_Text1.empty());
    vlm::CPNL_CellConnectedness connectedness;
    EXPECT_EQ(nullptr, connectedness.m_RadResistanceMatrix);
    // No model is held until AttachModel.
    EXPECT_EQ(nullptr, connectedness.m_Model);
}

// Creates the cell notebook inside a frame. It checks each page's caption, id, name, sunken border
// and m_Children entry, then every control on both pages.
TEST(GuiCellPanels, CellNotebookBuildsBothPagesWithTheirControls)
{
    TestFrame host;
    auto* book = new CVLM_NotebookCell;
    // Id 20103 is also how the continuous layout's cell notebook is found in the last test.
    ASSERT_TRUE(book->Create(host.frame, 20103, wxDefaultPosition, wxSize(480, 360)));
    EXPECT_EQ(wxT("ID_NOTE_CELL"), book->GetName());
    ASSERT_EQ(2u, book->GetPageCount());
    ASSERT_EQ(2u, book->m_Children.size());

    struct Page {
        const wxChar* caption;
        int id;
        const wxChar* name;
    };
    const Page pages[] = {{wxT("Connectedness"), 10075, wxT("ID_CPNL_CELL_CONNECTEDNESS")},
                          {wxT("Neighborhood similarity"), 10076, wxT("ID_CPNL_CELL_NEIGHBORHOOD_SIMILARITY")}};
    for (size_t i = 0; i < 2; ++i) {
        wxWindow* page = book->GetPage(i);
        EXPECT_EQ(wxString(pages[i].caption), book->GetPageText(i)) << i;
        // -1 means no image on the tab.
        EXPECT_EQ(-1, book->GetPageImage(i)) << i;
        EXPECT_EQ(pages[i].id, page->GetId()) << i;
        EXPECT_EQ(wxString(pages[i].name), page->GetName()) << i;
        EXPECT_TRUE(page->HasFlag(wxBORDER_SUNKEN)) << i;
        // The notebook keeps each page's IUpdateableWND interface, in page order.
        EXPECT_EQ(dynamic_cast<vlm::IUpdateableWND*>(page), book->m_Children[i]) << i;
    }

    auto* connectedness = dynamic_cast<vlm::CPNL_CellConnectedness*>(book->GetPage(0));
    ASSERT_NE(nullptr, connectedness);
    ExpectControls(connectedness, {{wxT("ID_RAD_RESISTANCE_MATRIX"), 10074, Control::Radio, true},
                                   {wxT("ID_EDT_RESISTANCE_MATRIX"), 10104, Control::Text, false},
                                   {wxT("ID_BTN_RESISTANCE_MATRIX"), 10108, Control::Button, false},
                                   {wxT("ID_RAD_RESISTANCE_GRID"), 10110, Control::Radio, false},
                                   {wxT("ID_EDT_RESISTANCE_GRID"), 10137, Control::Text, false},
                                   {wxT("ID_BTN_RESISTANCE_GRID"), 10140, Control::Button, false},
                                   {wxT("ID_RAD_KERNEL_UNIFORM"), 10402, Control::Radio, true},
                                   {wxT("ID_EDT_KERNEL_UNIFORM"), 10403, Control::Text, false},
                                   {wxT("ID_RAD_KERNEL_TRIANGULAR"), 10435, Control::Radio, false},
                                   {wxT("ID_EDT_KERNEL_TRIANGULAR"), 10468, Control::Text, false},
                                   {wxT("ID_RAD_KERNEL_GAUSSIAN"), 10469, Control::Radio, false},
                                   {wxT("ID_EDT_KERNEL_GAUSSIAN"), 10470, Control::Text, false}});
    EXPECT_EQ(wxT("Resistance matrix"), connectedness->m_RadResistanceMatrix->GetLabel());
    EXPECT_EQ(wxT("Gaussian"), connectedness->m_RadKernelGaussian->GetLabel());
    // The tooltip gives the unit of the uniform kernel field.
    EXPECT_EQ(wxT("meters"), connectedness->m_EdtKernelUniform->GetToolTipText());
    // Two radius captions and then a bandwidth caption, in child order.
    EXPECT_EQ((std::vector<wxString>{wxT("radius"), wxT("radius"), wxT("bandwidth")}),
              StaticCaptions(connectedness));

    auto* similarity = dynamic_cast<vlm::CPNL_CellNeighborhoodSimilarity*>(book->GetPage(1));
    ASSERT_NE(nullptr, similarity);
    // The names repeat those on the connectedness page; the lookup is limited to this page, so
    // there is no clash.
    ExpectControls(similarity, {{wxT("ID_RAD_KERNEL_UNIFORM"), 10144, Control::Radio, true},
                                {wxT("ID_EDT_KERNEL_UNIFORM"), 10323, Control::Text, false},
                                {wxT("ID_RAD_KERNEL_TRIANGULAR"), 10145, Control::Radio, false},
                                {wxT("ID_EDT_KERNEL_TRIANGULAR"), 10145, Control::Text, false},
                                {wxT("ID_RAD_KERNEL_GAUSSIAN"), 10323, Control::Radio, false},
                                {wxT("ID_EDT_KERNEL_GAUSSIAN"), 10323, Control::Text, false}});
    EXPECT_EQ(wxT("meters"), similarity->m_EdtKernelGaussian->GetToolTipText());
    EXPECT_EQ((std::vector<wxString>{wxT("radius"), wxT("radius"), wxT("bandwidth")}), StaticCaptions(similarity));
}

// The pages show nothing of the model and write nothing into it: choosing,
// typing and the "..." buttons leave it as it was.
TEST(GuiCellPanels, PagesLeaveTheModelUnchanged)
{
    // Attaches a model and drives every kind of input through both pages, then commits. Afterwards
    // there must be no tracker entries and the search radius must be unchanged.
    TestFrame host;
    auto* book = new CVLM_NotebookCell;
    ASSERT_TRUE(book->Create(host.frame, 20103, wxDefaultPosition, wxSize(480, 360)));
    auto model = vlm::create_Model_CAT(1);
    // Read before attaching, for comparison after the commit.
    const double radius = model->get_Numeric(vlm::pclSEARCH_RADIUS);
    // Anything recorded from here on counts against the zero expected below.
    vlmtest::TrackerCapture tracker;
    book->AttachModel(model);
    // An update with null and 0 must leave the default radio choice in place.
    book->UpdateFromModel(nullptr, 0);
    auto* connectedness = static_cast<vlm::CPNL_CellConnectedness*>(book->GetPage(0));
    auto* similarity = static_cast<vlm::CPNL_CellNeighborhoodSimilarity*>(book->GetPage(1));
    EXPECT_EQ(model, connectedness->m_Model);
    EXPECT_EQ(model, similarity->m_Model);
    EXPECT_TRUE(connectedness->m_RadResistanceMatrix->GetValue());

    // SetValue sends no event, so Click delivers the one a real click would raise.
    connectedness->m_RadResistanceGrid->SetValue(true);
    Click(connectedness->m_RadResistanceGrid, wxEVT_RADIOBUTTON);
    connectedness->m_EdtResistanceGrid->SetValue(wxT("/data/resistance.tif"));
    Click(connectedness->m_BtnResistanceGrid, wxEVT_BUTTON);
    similarity->m_RadKernelGaussian->SetValue(true);
    Click(similarity->m_RadKernelGaussian, wxEVT_RADIOBUTTON);
    similarity->m_EdtKernelGaussian->SetValue(wxT("120"));
    book->CommitToModel();

    EXPECT_EQ(0u, tracker.count());
    EXPECT_EQ(radius, model->get_Numeric(vlm::pclSEARCH_RADIUS));
    // A page shown again keeps what the user chose (nothing comes from the model).
    book->UpdateFromModel(nullptr, 0);
    EXPECT_TRUE(connectedness->m_RadResistanceGrid->GetValue());
    EXPECT_FALSE(connectedness->m_RadResistanceMatrix->GetValue());
    // The connectedness page's kernel choice was never touched and stays on uniform.
    EXPECT_TRUE(connectedness->m_RadKernelUniform->GetValue());

    // Another model replaces and releases the first.
    auto other = vlm::create_Model_CAT(1);
    // Attaching another model replaces the pointer on every page.
    book->AttachModel(other);
    EXPECT_EQ(other, connectedness->m_Model);
    // A use count of 1 means that only this test still holds the first model.
    EXPECT_EQ(1, model.use_count());
}

// Builds the continuous layout into the frame. The output notebook must have one page, the logger,
// with tab image 0, and the cell notebook must have its two pages.
TEST(GuiCellPanels, LogPageOfTheContinuousLayoutUsesImageZero)
{
    TestFrame host;
    CVLM_ViewContinuous view;
    CVLM_DocContinuous doc;
    ASSERT_NE(nullptr, view.BuildLayout(host.frame, &doc));
    // FindWindow searches the frame's descendants by id.
    auto* outputs = dynamic_cast<wxNotebook*>(host.frame->FindWindow(20107));
    ASSERT_NE(nullptr, outputs);
    ASSERT_EQ(1u, outputs->GetPageCount());
    EXPECT_EQ(wxT("Log view"), outputs->GetPageText(0));
    EXPECT_EQ(0, outputs->GetPageImage(0));
    EXPECT_EQ(wxT("ID_TEXTCTRL_LOGGER"), outputs->GetPage(0)->GetName());
    auto* cell = dynamic_cast<CVLM_NotebookCell*>(host.frame->FindWindow(20103));
    ASSERT_NE(nullptr, cell);
    EXPECT_EQ(2u, cell->GetPageCount());
}
