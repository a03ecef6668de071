#pragma once
// The one view of the open categorical model: builds the working surface in
// the main frame (options notebook on the left; metric notebooks and the
// results page in a tool book above the activity log on the right), is the
// root of the model-bound window tree and handles the run command.

#include <memory>
#include <vector>

#include <wx/bookctrl.h>
#include <wx/docview.h>
#include <wx/event.h>
#include <wx/log.h>

#include "updateablewnd.h"

class wxNotebook;
class wxToolbook;
class wxTextCtrl;
class wxSplitterWindow;
class CVLM_MainFrame;
class CVLM_DocCategorical;
class CVLM_NotebookOptionsCategorical;
class CVLM_NotebookPatch;
class CVLM_NotebookClass;
class CVLM_NotebookLandscapeCategorical;
namespace vlm
{
class IModel_CAT;
class CPNL_ResultsCategorical;
}  // namespace vlm

#define ID_SPLITTER_MAIN 20001
#define ID_SPLITTER_RIGHT 20002
#define ID_NOTEBOOK_RIGHT 20003
#define ID_NOTEBOOK_OPTIONS_CATEGORICAL 20005
#define ID_NOTEBOOK_PATCH 20007
#define ID_NOTEBOOK_CLASS 20008
#define ID_NOTEBOOK_LANDSCAPE 20009
#define ID_NOTEBOOK_OUTPUTS 20010
#define ID_TEXTCTRL_LOGGER 20012
#define ID_UPDATE_FROM_MODEL 20309

// The program's own command event type: posted with id 20309 to the view it
// makes every panel show the model afresh.
wxEventType GetUpdateFromModelEventType();

class CVLM_ViewCategorical : public wxView, public vlm::IUpdateableWND
{
    wxDECLARE_DYNAMIC_CLASS(CVLM_ViewCategorical);
    wxDECLARE_EVENT_TABLE();

public:
    CVLM_ViewCategorical();
    ~CVLM_ViewCategorical() override;

    void OnDraw(wxDC* dc) override;
    void OnUpdate(wxView* sender, wxObject* hint = nullptr) override;
    bool OnCreate(wxDocument* doc, long flags) override;
    bool OnClose(bool deleteWindow = true) override;

    virtual void ShowPatchPage(wxCommandEvent& event);
    virtual void ShowClassPage(wxCommandEvent& event);
    virtual void ShowLandscapePage(wxCommandEvent& event);
    virtual void ShowResultsPage(wxCommandEvent& event);

    void UpdateFromModel(vlm::IUpdateableWND* root, int hint) override;
    void CommitToModel() override;
    void AttachModel(std::shared_ptr<vlm::IModel_CAT> model) override;

    void OnRun(wxCommandEvent& event);
    // Called by the document once the results of a run are kept: rebuilds the
    // results page's run list and shows its first entry.
    void OnRunResultsStored();

    // Access for the program's own windows and its tests.
    CVLM_DocCategorical* GetCategoricalDocument() const { return m_Document; }
    wxToolbook* GetMetricsToolbook() const { return m_MetricsToolbook; }
    wxNotebook* GetOutputsNotebook() const { return m_OutputsNotebook; }
    wxTextCtrl* GetLogControl() const { return m_LogControl; }
    wxWindow* GetOptionsWindow() const { return m_OptionsNotebook; }
    vlm::CPNL_ResultsCategorical* GetResultsPage() const { return m_ResultsPage; }
    const std::vector<vlm::IUpdateableWND*>& GetChildren() const { return m_Children; }

private:
    void SelectToolbookPage(int page);
    void OnClassPageChanging(wxBookCtrlEvent& event);
    void OnUpdateFromModelEvent(wxCommandEvent& event);

    CVLM_MainFrame* m_Frame = nullptr;
    CVLM_DocCategorical* m_Document = nullptr;
    wxLog* m_PreviousLogTarget = nullptr;
    wxLog* m_LogTarget = nullptr;
    wxWindow* m_OptionsNotebook = nullptr;  // the options notebook
    vlm::CPNL_ResultsCategorical* m_ResultsPage = nullptr;
    wxToolbook* m_MetricsToolbook = nullptr;
    wxNotebook* m_OutputsNotebook = nullptr;
    wxTextCtrl* m_LogControl = nullptr;
    std::vector<vlm::IUpdateableWND*> m_Children;
};

// Registered with the toolkit's class information; no template creates it.
class CVLM_View : public wxView
{
    wxDECLARE_DYNAMIC_CLASS(CVLM_View);

public:
    bool OnCreate(wxDocument* doc, long flags) override;
    bool OnClose(bool deleteWindow = true) override;
    void OnDraw(wxDC* dc) override;
    void OnUpdate(wxView* sender, wxObject* hint = nullptr) override;

private:
    wxWindow* m_Window = nullptr;
};
