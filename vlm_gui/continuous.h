#pragma once
// Windows of the continuous kind of model: a document, a view that lays out
// the main frame for it, the view's four notebooks and a logo panel. They are
// registered with the toolkit, but the application registers no document
// template for them, so the running program creates none of them.

#include <memory>
#include <vector>

#include <wx/docview.h>
#include <wx/notebook.h>
#include <wx/panel.h>

#include "updateablewnd.h"

namespace vlm
{
class IModel_CAT;
class IModel_CON;  // the continuous model: not defined by this program
} // namespace vlm

class CVLM_DocContinuous : public wxDocument
{
    wxDECLARE_DYNAMIC_CLASS(CVLM_DocContinuous);

public:
    CVLM_DocContinuous();
    ~CVLM_DocContinuous() override;

    // Never set: no continuous model exists.
    std::shared_ptr<vlm::IModel_CON> m_Model;
};

class CVLM_ViewContinuous : public wxView
{
    wxDECLARE_DYNAMIC_CLASS(CVLM_ViewContinuous);

public:
    CVLM_ViewContinuous();
    ~CVLM_ViewContinuous() override;

    void OnDraw(wxDC* dc) override;
    void OnUpdate(wxView* sender, wxObject* hint = nullptr) override;
    bool OnCreate(wxDocument* doc, long flags) override;
    bool OnClose(bool deleteWindow = true) override;

    // Steps 2 to 10 of the layout, on any frame; answers the splitter.
    wxWindow* BuildLayout(wxFrame* frame, CVLM_DocContinuous* doc);

    wxFrame* m_Frame = nullptr;
    wxDocument* m_Document = nullptr;
};

class CVLM_LogoPanel : public wxPanel
{
    wxDECLARE_DYNAMIC_CLASS(CVLM_LogoPanel);
    wxDECLARE_EVENT_TABLE();

public:
    CVLM_LogoPanel();
    ~CVLM_LogoPanel() override;
};

class CVLM_NotebookCell : public wxNotebook, public vlm::IUpdateableWND
{
    wxDECLARE_CLASS(CVLM_NotebookCell);
    wxDECLARE_EVENT_TABLE();

public:
    CVLM_NotebookCell();
    ~CVLM_NotebookCell() override;
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);

    void UpdateFromModel(vlm::IUpdateableWND* root, int hint) override;
    void CommitToModel() override;
    void AttachModel(std::shared_ptr<vlm::IModel_CAT> model) override;

    std::shared_ptr<vlm::IModel_CAT> m_Model;
    std::vector<vlm::IUpdateableWND*> m_Children;
};

class CVLM_NotebookLandscapeContinuous : public wxNotebook
{
    wxDECLARE_CLASS(CVLM_NotebookLandscapeContinuous);
    wxDECLARE_EVENT_TABLE();

public:
    CVLM_NotebookLandscapeContinuous();
    ~CVLM_NotebookLandscapeContinuous() override;
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);

    std::shared_ptr<vlm::IModel_CON> m_Model;
};

class CVLM_NotebookOptionsContinuous : public wxNotebook
{
    wxDECLARE_CLASS(CVLM_NotebookOptionsContinuous);
    wxDECLARE_EVENT_TABLE();

public:
    CVLM_NotebookOptionsContinuous();
    ~CVLM_NotebookOptionsContinuous() override;
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);

    std::shared_ptr<vlm::IModel_CON> m_Model;
};

class CVLM_NotebookResults : public wxNotebook
{
    wxDECLARE_CLASS(CVLM_NotebookResults);
    wxDECLARE_EVENT_TABLE();

public:
    CVLM_NotebookResults(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                         const wxSize& size = wxDefaultSize, long style = 0);
    ~CVLM_NotebookResults() override;

    std::shared_ptr<vlm::IModel_CON> m_Model;  // never set
};
