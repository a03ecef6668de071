/*
 * Builds the categorical model's working surface inside the main frame and acts as the root of the
 * model-bound window tree. OnCreate lays out two splitters, creates the options notebook and three
 * metric notebooks (each given the document's model and kept in m_Children), then adds the results
 * page and an activity-log text control that becomes the active wxLog target. UpdateFromModel,
 * CommitToModel and AttachModel each walk m_Children in insertion order. OnClose and the
 * destructor both restore the previous log target and drop the view's window pointers. CVLM_View
 * is an empty view with no window or frame.
 */
#include "view_categorical.h"

#include <wx/imaglist.h>
#include <wx/intl.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/textctrl.h>
#include <wx/image.h>
#include <wx/toolbook.h>
#include <wx/utils.h>

#include "app.h"
#include "doc_categorical.h"
#include "forms/shell_images.h"
#include "logtextctrl.h"
#include "mainframe.h"
#include "notebooks.h"
#include "pnl_metricframe.h"
#include "resultspage.h"
#include "vlm_core/vlm_services.h"

// ---------------------------------------------------------------- event type

wxEventType GetUpdateFromModelEventType()
{
    // Returned through a function so that code including only the header can bind or post this
    // event type.
    return wxEVT_UPDATE_FROM_MODEL;
}

// ---------------------------------------------------------------- the view

wxIMPLEMENT_DYNAMIC_CLASS(CVLM_ViewCategorical, wxView);

// Menu commands from the frame reach these handlers. Page-changing events from the class notebook
// are caught here so they go no further.
wxBEGIN_EVENT_TABLE(CVLM_ViewCategorical, wxView)
    EVT_MENU(ID_MENU_RUN, CVLM_ViewCategorical::OnRun)
    EVT_MENU(ID_MENU_PATCH_METRICS, CVLM_ViewCategorical::ShowPatchPage)
    EVT_MENU(ID_MENU_CLASS_METRICS, CVLM_ViewCategorical::ShowClassPage)
    EVT_MENU(ID_MENU_LANDSCAPE_METRICS, CVLM_ViewCategorical::ShowLandscapePage)
    EVT_MENU(ID_MENU_VIEW_RESULTS, CVLM_ViewCategorical::ShowResultsPage)
    EVT_NOTEBOOK_PAGE_CHANGING(ID_NOTEBOOK_CLASS, CVLM_ViewCategorical::OnClassPageChanging)
wxEND_EVENT_TABLE()

CVLM_ViewCategorical::CVLM_ViewCategorical()
{
    // Bound to ID_UPDATE_FROM_MODEL only, so the same event type posted with any other id does not
    // reach this handler.
    Bind(wxEventTypeTag<wxCommandEvent>(GetUpdateFromModelEventType()), &CVLM_ViewCategorical::OnUpdateFromModelEvent,
         this, ID_UPDATE_FROM_MODEL);
}

CVLM_ViewCategorical::~CVLM_ViewCategorical()
{
    // This is the same release as in OnClose. When OnClose has already run, m_LogTarget is null
    // and this block is skipped.
    if (m_LogTarget)
    {
        // Restore the target that was active before, if ours is still the
        // active one, and drop ours.
        if (wxLog::GetActiveTarget() == m_LogTarget)
            wxLog::SetActiveTarget(m_PreviousLogTarget);
        // The target is deleted even when another target has replaced it as the active one; in
        // that case the active target is left alone.
        delete m_LogTarget;
        m_LogTarget = nullptr;
    }
    // m_Children holds non-owning pointers to windows owned by the frame, so clearing it frees
    // nothing.
    m_Children.clear();
}

void CVLM_ViewCategorical::OnDraw(wxDC* /*dc*/)
{
}

void CVLM_ViewCategorical::OnUpdate(wxView* /*sender*/, wxObject* /*hint*/)
{
    // Before OnCreate has succeeded there is no document, and nothing is attached or shown.
    if (!m_Document)
        return;
    // The document's current model is attached again before every refresh, so a model replaced in
    // the document reaches every child.
    AttachModel(m_Document->GetModel());
    UpdateFromModel(nullptr, vlm::UPDATE_HINT_ALL);
}

bool CVLM_ViewCategorical::OnCreate(wxDocument* doc, long /*flags*/)
{
    wxASSERT_MSG(doc != nullptr, wxT("doc != NULL"));
    wxBusyCursor busy;
    CVLM_App* app = CVLM_App::Get();
    m_Frame = app ? app->GetMainFrame() : nullptr;
    m_Document = wxDynamicCast(doc, CVLM_DocCategorical);
    // A missing main frame, or a document that is not a CVLM_DocCategorical (wxDynamicCast then
    // yields null), fails creation before anything is built or frozen.
    if (!m_Frame || !m_Document)
        return false;
    SetFrame(m_Frame);
    // Paired with the Thaw at the end; no return lies between them, so the frame is never left
    // frozen.
    m_Frame->Freeze();

    wxBoxSizer* frameSizer = new wxBoxSizer(wxVERTICAL);
    // Passing true deletes any sizer the frame had before.
    m_Frame->SetSizer(frameSizer, true);

    wxSplitterWindow* mainSplitter =
        new wxSplitterWindow(m_Frame, ID_SPLITTER_MAIN, wxPoint(0, 0), m_Frame->GetClientSize(), wxSP_3DSASH,
                             wxT("ID_SPLITTER_WINDOW"));
    // With gravity 0, extra space from a resize goes to the right or lower pane. Because of the
    // minimum size, no pane can be dragged below 150 pixels.
    mainSplitter->SetSashGravity(0.0);
    mainSplitter->SetMinimumPaneSize(150);
    wxSplitterWindow* rightSplitter = new wxSplitterWindow(mainSplitter, ID_SPLITTER_RIGHT, wxPoint(0, 0),
                                                           wxSize(400, 400), wxSP_3DSASH, wxT("ID_SPLITTER_WINDOW"));
    rightSplitter->SetSashGravity(0.0);
    rightSplitter->SetMinimumPaneSize(150);
    m_Frame->SetContentWindow(mainSplitter);

    std::shared_ptr<vlm::IModel_CAT> model = m_Document->GetModel();

    // Left: the options notebook.
    {
        CVLM_NotebookOptionsCategorical* options = new CVLM_NotebookOptionsCategorical();
        // The model is attached before Create, so the notebook already holds it when its windows
        // are built.
        options->AttachModel(model);
        options->Create(mainSplitter, ID_NOTEBOOK_OPTIONS_CATEGORICAL, wxDefaultPosition, wxDefaultSize, 0);
        options->SetName(wxT("ID_NOTEBOOK_OPTIONS_CATEGORICAL"));
        // The children are ordered options, patch, class, landscape. The results page is not among
        // them; it is fed through set_ResultStore and RefreshRunList instead.
        m_Children.push_back(options);
        m_OptionsNotebook = options;
    }

    // Upper right: the metrics tool book.
    m_MetricsToolbook = new wxToolbook(rightSplitter, ID_NOTEBOOK_RIGHT, wxDefaultPosition, wxDefaultSize,
                                       wxBK_LEFT, wxT("ID_NOTEBOOK_RIGHT"));
    {
        // On a screen under 800 pixels high the four tools of 64-pixel icons
        // are taller than the pane and the last hides behind an arrow.
        const int side = wxGetDisplaySize().y < 800 ? 48 : 64;
        // Example: on a display 768 pixels high, side is 48 and each 64-pixel icon is rescaled to
        // 48 by 48. At 1080 pixels the icons are used as they are.
        wxImageList* images = new wxImageList(side, side, true, 8);
        const char* const* const icons[8] = {xpm_book_patch64, xpm_book_class64,  xpm_book_landscape64,
                                             xpm_book_cell64,  xpm_book_inputs64, xpm_book_params64,
                                             xpm_book_log64,   xpm_book_results64};
        for (const char* const* icon : icons)
            images->Add(side == 64 ? wxBitmap(icon)
                                   : wxBitmap(wxImage(icon).Rescale(side, side, wxIMAGE_QUALITY_HIGH)));
        // The tool book takes ownership of the image list.
        m_MetricsToolbook->AssignImageList(images);
    }
    {
        CVLM_NotebookPatch* patch = new CVLM_NotebookPatch();
        patch->AttachModel(model);
        patch->Create(m_MetricsToolbook, ID_NOTEBOOK_PATCH, wxDefaultPosition, wxDefaultSize, wxNB_TOP);
        patch->SetName(wxT("ID_NOTEBOOK_PATCH"));
        m_Children.push_back(patch);
        m_MetricsToolbook->AddPage(patch, _("Patch metrics"), true, 0);

        CVLM_NotebookClass* cls = new CVLM_NotebookClass();
        cls->AttachModel(model);
        cls->Create(m_MetricsToolbook, ID_NOTEBOOK_CLASS, wxDefaultPosition, wxDefaultSize, wxNB_TOP);
        cls->SetName(wxT("ID_NOTEBOOK_CLASS"));
        m_Children.push_back(cls);
        m_MetricsToolbook->AddPage(cls, _("Class metrics"), false, 1);

        CVLM_NotebookLandscapeCategorical* land = new CVLM_NotebookLandscapeCategorical();
        land->AttachModel(model);
        land->Create(m_MetricsToolbook, ID_NOTEBOOK_LANDSCAPE, wxDefaultPosition, wxDefaultSize, wxNB_TOP);
        land->SetName(wxT("ID_NOTEBOOK_LANDSCAPE"));
        m_Children.push_back(land);
        m_MetricsToolbook->AddPage(land, _("Landscape metrics"), false, 2);
    }
    // The results page is the fourth page (index 3), which ShowResultsPage selects, while its icon
    // sits at image index 7.
    m_ResultsPage = new vlm::CPNL_ResultsCategorical(m_MetricsToolbook);
    m_ResultsPage->set_ResultStore(m_Document->GetResultStore());
    m_MetricsToolbook->AddPage(m_ResultsPage, _("Results"), false, 7);

    // Lower right: the outputs notebook with the activity log.
    m_OutputsNotebook = new wxNotebook(rightSplitter, ID_NOTEBOOK_OUTPUTS, wxDefaultPosition, wxDefaultSize, 0);
    {
        wxImageList* images = new wxImageList(16, 16, true, 1);
        images->Add(wxBitmap(xpm_log_n16));
        m_OutputsNotebook->AssignImageList(images);
    }
    m_OutputsNotebook->SetName(wxT("ID_NOTEBOOK_OUTPUTS"));
    // Only the parts around the program name are translated.
    const wxString welcome = _("Welcome to ") + wxT("Velmora v4.2.1") + _(" !\n");
    m_LogControl = new wxTextCtrl(m_OutputsNotebook, ID_TEXTCTRL_LOGGER, welcome, wxDefaultPosition, wxDefaultSize,
                                  wxTE_MULTILINE | wxTE_READONLY, wxDefaultValidator, wxT("ID_TEXTCTRL_LOGGER"));
    m_LogControl->SetEditable(false);
    m_OutputsNotebook->AddPage(m_LogControl, _("Activity log"), false, 0);
    m_LogTarget = new vlm::CLogTextCtrl(m_LogControl);
    // SetActiveTarget returns the target it replaces. That target is kept so OnClose and the
    // destructor can put it back.
    m_PreviousLogTarget = wxLog::SetActiveTarget(m_LogTarget);
    // %c is the strftime format for the locale's date and time.
    wxLog::SetTimestamp(wxT("%c"));
    vlm::LogAdd(4, L"Categorical analysis session started.");

    // The left pane starts 475 pixels wide. The negative position gives the lower (log) pane 250
    // pixels.
    mainSplitter->SplitVertically(m_OptionsNotebook, rightSplitter, 475);
    rightSplitter->SplitHorizontally(m_MetricsToolbook, m_OutputsNotebook, -250);
    frameSizer->Add(mainSplitter, 1, wxGROW, 0);

    Activate(true);
    // Fills every control from the model once all children exist.
    OnUpdate(nullptr, nullptr);
    m_Frame->Layout();
    m_Frame->Thaw();
    return true;
}

bool CVLM_ViewCategorical::OnClose(bool /*deleteWindow*/)
{
    if (m_Frame)
    {
        m_Frame->ShowLogo();
        // The frame carried the document's name while it was open.
        m_Frame->SetTitle(wxT("Velmora v4.2.1"));
    }
    // The windows are gone with the content window: forget them.
    m_Children.clear();
    // With these pointers null, SelectToolbookPage and OnRunResultsStored do nothing after the
    // view is closed.
    m_OptionsNotebook = nullptr;
    m_ResultsPage = nullptr;
    m_MetricsToolbook = nullptr;
    m_OutputsNotebook = nullptr;
    if (m_LogTarget)
    {
        if (wxLog::GetActiveTarget() == m_LogTarget)
            wxLog::SetActiveTarget(m_PreviousLogTarget);
        delete m_LogTarget;
        m_LogTarget = nullptr;
    }
    m_LogControl = nullptr;
    return true;
}

void CVLM_ViewCategorical::SelectToolbookPage(int page)
{
    // Example: with four pages, ShowResultsPage passes 3 and the results page is selected; 4 or
    // more is ignored.
    if (m_MetricsToolbook && page < static_cast<int>(m_MetricsToolbook->GetPageCount()))
        m_MetricsToolbook->SetSelection(page);
}

void CVLM_ViewCategorical::ShowPatchPage(wxCommandEvent& /*event*/)
{
    SelectToolbookPage(0);
}

void CVLM_ViewCategorical::ShowClassPage(wxCommandEvent& /*event*/)
{
    SelectToolbookPage(1);
}

void CVLM_ViewCategorical::ShowLandscapePage(wxCommandEvent& /*event*/)
{
    SelectToolbookPage(2);
}

void CVLM_ViewCategorical::ShowResultsPage(wxCommandEvent& /*event*/)
{
    SelectToolbookPage(3);
}

void CVLM_ViewCategorical::OnClassPageChanging(wxBookCtrlEvent& /*event*/)
{
    // Consumed: the page change goes ahead.
}

void CVLM_ViewCategorical::OnUpdateFromModelEvent(wxCommandEvent& /*event*/)
{
    // The event carries no hint, so everything is shown again.
    UpdateFromModel(nullptr, vlm::UPDATE_HINT_ALL);
}

void CVLM_ViewCategorical::UpdateFromModel(vlm::IUpdateableWND* /*root*/, int hint)
{
    // The incoming root is ignored. Each child gets this view as root, so a panel asking for a
    // refresh later calls back into this view.
    for (vlm::IUpdateableWND* child : m_Children)
        child->UpdateFromModel(this, hint);
}

void CVLM_ViewCategorical::CommitToModel()
{
    for (vlm::IUpdateableWND* child : m_Children)
        child->CommitToModel();
}

void CVLM_ViewCategorical::AttachModel(std::shared_ptr<vlm::IModel_CAT> model)
{
    for (vlm::IUpdateableWND* child : m_Children)
        child->AttachModel(model);
}

void CVLM_ViewCategorical::OnRun(wxCommandEvent& /*event*/)
{
    // The values in the controls are written into the model first, so the run uses what the user
    // currently sees.
    CommitToModel();
    // The results page is rebuilt once the run's results are kept
    // (OnRunResultsStored), which goes on after RunAnalysis returns.
    if (m_Document)
        m_Document->RunAnalysis();
}

void CVLM_ViewCategorical::OnRunResultsStored()
{
    // A call that arrives after OnClose finds the page pointer null and is ignored.
    if (m_ResultsPage)
        m_ResultsPage->RefreshRunList(0);
}

// ---------------------------------------------------------------- plain view

wxIMPLEMENT_DYNAMIC_CLASS(CVLM_View, wxView);

// This view creates no window and attaches to no frame. Its other handlers are empty, and OnClose
// always allows closing.
bool CVLM_View::OnCreate(wxDocument* /*doc*/, long /*flags*/)
{
    m_Window = nullptr;
    SetFrame(nullptr);
    Activate(true);
    return true;
}

bool CVLM_View::OnClose(bool /*deleteWindow*/)
{
    return true;
}

void CVLM_View::OnDraw(wxDC* /*dc*/)
{
}

void CVLM_View::OnUpdate(wxView* /*sender*/, wxObject* /*hint*/)
{
}
