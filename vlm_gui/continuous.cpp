// Windows of the continuous kind of model (registered, never created by the
// program).

#include "continuous.h"

#include <wx/imaglist.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/textctrl.h>
#include <wx/treebook.h>

#include "app.h"
#include "forms/continuous_icon.xpm"
#include "mainframe.h"
#include "notebooks.h"
#include "resultspage.h"

// The cell-level panels of the continuous model, which the cell notebook builds.
#include "pnl_cellconnectedness.h"
#include "pnl_cellneighborhoodsimilarity.h"

// ------------------------------------------------------------------ document

wxIMPLEMENT_DYNAMIC_CLASS(CVLM_DocContinuous, wxDocument);

CVLM_DocContinuous::CVLM_DocContinuous() {}

CVLM_DocContinuous::~CVLM_DocContinuous()
{
    // Drops this document's share of the model; the model object itself lasts while any page still
    // holds a reference.
    m_Model.reset();
}

// ---------------------------------------------------------------------- view

wxIMPLEMENT_DYNAMIC_CLASS(CVLM_ViewContinuous, wxView);

CVLM_ViewContinuous::CVLM_ViewContinuous() {}

CVLM_ViewContinuous::~CVLM_ViewContinuous() {}

void CVLM_ViewContinuous::OnDraw(wxDC*) {}

void CVLM_ViewContinuous::OnUpdate(wxView*, wxObject*) {}

// Closing is never refused, and nothing is committed to the model here.
bool CVLM_ViewContinuous::OnClose(bool)
{
    return true;
}

// The view draws into the application's single main frame rather than a frame of its own.
// Returning false tells the document manager the view could not be made, which happens when the
// application is not a CVLM_App or has no frame yet.
bool CVLM_ViewContinuous::OnCreate(wxDocument* doc, long)
{
    CVLM_App* app = dynamic_cast<CVLM_App*>(wxApp::GetInstance());
    CVLM_MainFrame* frame = app ? app->GetMainFrame() : nullptr;
    if (!frame)
        return false;
    m_Frame = frame;
    SetFrame(frame);
    m_Document = doc;
    // The dynamic_cast gives null for a document of another kind; BuildLayout then builds its
    // pages without a model.
    wxWindow* splitter = BuildLayout(frame, dynamic_cast<CVLM_DocContinuous*>(doc));
    Activate(true);
    frame->SetContentWindow(splitter);
    return true;
}

wxWindow* CVLM_ViewContinuous::BuildLayout(wxFrame* frame, CVLM_DocContinuous* doc)
{
    // SetSizer deletes any sizer the frame held before.
    frame->SetSizer(new wxBoxSizer(wxHORIZONTAL));

    // The splitter starts at the frame's client size so it has a size before the sizer lays it
    // out.
    wxSplitterWindow* splitter = new wxSplitterWindow(frame, 20100, wxDefaultPosition, frame->GetClientSize(),
                                                      wxSP_3DSASH);
    splitter->SetName(wxT("ID_SPLITTER_WINDOW"));
    // The 48-pixel minimum keeps either pane from being dragged shut.
    splitter->SetMinimumPaneSize(48);

    wxTreebook* tree = new wxTreebook(splitter, 20101, wxDefaultPosition, wxDefaultSize, wxBORDER_RAISED);
    tree->SetName(wxT("ID_TREEBOOK_MAIN"));
    // The list holds seven copies of one icon, enough for every image index the pages below use
    // (0, 1, 4, 5). AssignImageList gives the tree ownership of the list.
    wxImageList* images = new wxImageList(32, 32, true, 7);
    const wxBitmap icon(continuous_icon_xpm);
    for (int i = 0; i < 7; ++i)
        images->Add(icon);
    tree->AssignImageList(images);

    // With no document, every page receives an empty model pointer.
    std::shared_ptr<vlm::IModel_CON> model = doc ? doc->m_Model : nullptr;

    CVLM_NotebookOptionsContinuous* options = new CVLM_NotebookOptionsContinuous;
    // The options and landscape notebooks get the model before Create runs; the cell notebook gets
    // none here.
    options->m_Model = model;
    options->Create(tree, 20102, wxDefaultPosition, wxDefaultSize, 0);
    options->SetName(wxT("ID_NOTEBOOK_OPTIONS_CONTINUOUS"));
    tree->AddPage(options, _("Options"), false, 0);

    CVLM_NotebookCell* cell = new CVLM_NotebookCell;
    cell->Create(tree, 20103, wxDefaultPosition, wxDefaultSize, 0);
    cell->SetName(wxT("ID_NOTEBOOK_CELL"));
    tree->AddPage(cell, _("Cell"), false, 1);

    CVLM_NotebookLandscapeContinuous* landscape = new CVLM_NotebookLandscapeContinuous;
    landscape->m_Model = model;
    landscape->Create(tree, 20106, wxDefaultPosition, wxDefaultSize, 0);
    landscape->SetName(wxT("ID_NOTEBOOK_LANDSCAPE"));
    tree->AddPage(landscape, _("Landscape"), false, 4);

    CVLM_NotebookResults* results = new CVLM_NotebookResults(tree, 20106, wxDefaultPosition, wxDefaultSize, 0);
    results->SetName(wxT("ID_NOTEBOOK_RESULTS"));
    tree->AddPage(results, _("Results"), false, 5);

    wxNotebook* outputs = new wxNotebook(splitter, 20107, wxDefaultPosition, wxDefaultSize, 0);
    outputs->SetName(wxT("ID_NOTEBOOK_OUTPUTS"));
    wxTextCtrl* logger = new wxTextCtrl(outputs, 20108,
                                        _("Welcome to ") + wxT("Velmora v4.2.1") + _(" !\n"),
                                        wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE);
    logger->SetName(wxT("ID_TEXTCTRL_LOGGER"));
    // The log page shows image 0: the program's icon, at tab size.
    wxImageList* tab_images = new wxImageList(16, 16, true, 1);
    // The icon is scaled to 16×16 with high-quality resampling to fit the tab image list.
    tab_images->Add(wxBitmap(wxBitmap(continuous_icon_xpm).ConvertToImage().Scale(16, 16, wxIMAGE_QUALITY_HIGH)));
    outputs->AssignImageList(tab_images);
    outputs->AddPage(logger, _("Log view"), false, 0);

    // A negative position counts from the bottom: the sash sits 120 pixels above the lower edge,
    // so the log pane opens 120 pixels tall.
    splitter->SplitHorizontally(tree, outputs, -120);
    // Proportion 1 with wxGROW makes the splitter fill the frame inside a 5-pixel border.
    frame->GetSizer()->Add(splitter, 1, wxGROW | wxALL, 5);
    return splitter;
}

// ---------------------------------------------------------------- logo panel

wxIMPLEMENT_DYNAMIC_CLASS(CVLM_LogoPanel, wxPanel);

wxBEGIN_EVENT_TABLE(CVLM_LogoPanel, wxPanel)
wxEND_EVENT_TABLE()

CVLM_LogoPanel::CVLM_LogoPanel() {}

CVLM_LogoPanel::~CVLM_LogoPanel() {}

// ------------------------------------------------------------------- notebooks

wxIMPLEMENT_CLASS(CVLM_NotebookCell, wxNotebook);

wxBEGIN_EVENT_TABLE(CVLM_NotebookCell, wxNotebook)
wxEND_EVENT_TABLE()

CVLM_NotebookCell::CVLM_NotebookCell() {}

CVLM_NotebookCell::~CVLM_NotebookCell()
{
    // The page list is emptied before the model reference is released.
    m_Children.clear();
    m_Model.reset();
}

bool CVLM_NotebookCell::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    if (!wxNotebook::Create(parent, id, pos, size, style))
        return false;
    // The pages share m_Model, which at this point is empty unless AttachModel ran before Create.
    vlm::AddModelPage<vlm::CPNL_CellConnectedness>(this, m_Children, m_Model, 10075, wxBORDER_SUNKEN,
                                                   wxT("Connectedness"));
    vlm::AddModelPage<vlm::CPNL_CellNeighborhoodSimilarity>(this, m_Children, m_Model, 10076, wxBORDER_SUNKEN,
                                                            wxT("Neighborhood similarity"));
    SetName(wxT("ID_NOTE_CELL"));
    return true;
}

void CVLM_NotebookCell::UpdateFromModel(vlm::IUpdateableWND* root, int hint)
{
    vlm::FanOutUpdate(m_Children, root, hint);
}

void CVLM_NotebookCell::CommitToModel()
{
    vlm::FanOutCommit(m_Children);
}

void CVLM_NotebookCell::AttachModel(std::shared_ptr<vlm::IModel_CAT> model)
{
    // FanOutAttach is given m_Model rather than model because model is empty after the move.
    m_Model = std::move(model);
    vlm::FanOutAttach(m_Children, m_Model);
}

wxIMPLEMENT_CLASS(CVLM_NotebookLandscapeContinuous, wxNotebook);

wxBEGIN_EVENT_TABLE(CVLM_NotebookLandscapeContinuous, wxNotebook)
wxEND_EVENT_TABLE()

CVLM_NotebookLandscapeContinuous::CVLM_NotebookLandscapeContinuous() {}

CVLM_NotebookLandscapeContinuous::~CVLM_NotebookLandscapeContinuous()
{
    m_Model.reset();
}

bool CVLM_NotebookLandscapeContinuous::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                              const wxSize& size, long style)
{
    if (!wxNotebook::Create(parent, id, pos, size, style))
        return false;
    // A single placeholder page with no image (index -1).
    wxPanel* page = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_SUNKEN);
    AddPage(page, _("TO BE DEFINED"), false, -1);
    SetName(wxT("ID_NOTE_LANDSCAPE_CONTINUOUS"));
    return true;
}

wxIMPLEMENT_CLASS(CVLM_NotebookOptionsContinuous, wxNotebook);

wxBEGIN_EVENT_TABLE(CVLM_NotebookOptionsContinuous, wxNotebook)
wxEND_EVENT_TABLE()

CVLM_NotebookOptionsContinuous::CVLM_NotebookOptionsContinuous() {}

CVLM_NotebookOptionsContinuous::~CVLM_NotebookOptionsContinuous()
{
    m_Model.reset();
}

bool CVLM_NotebookOptionsContinuous::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                            const wxSize& size, long style)
{
    if (!wxNotebook::Create(parent, id, pos, size, style))
        return false;
    // The options notebook gets no pages, only its name.
    SetName(wxT("ID_NOTE_OPTIONS_CONTINUOUS"));
    return true;
}

wxIMPLEMENT_CLASS(CVLM_NotebookResults, wxNotebook);

wxBEGIN_EVENT_TABLE(CVLM_NotebookResults, wxNotebook)
wxEND_EVENT_TABLE()

CVLM_NotebookResults::CVLM_NotebookResults(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                           long style)
    : wxNotebook(parent, id, pos, size, style)
{
    // AddPage makes the notebook the page's owner, so it is destroyed with the notebook.
    vlm::CPNL_ResultsCategorical* page = new vlm::CPNL_ResultsCategorical(this);
    AddPage(page, _("Results"), false, -1);
}

CVLM_NotebookResults::~CVLM_NotebookResults()
{
    m_Model.reset();
}
