// The four model-bound notebooks and the fan-out of the model operations.

#include "notebooks.h"

#include <wx/intl.h>

#include "continuous.h"
#include "notebook_pages.h"
#include "vlm_core/model_cat.h"

namespace vlm
{

// Gives every child the same shared model, in list order. The list holds non-owning pointers, and
// an empty list makes this do nothing. The notebooks call it only after storing the model in
// m_Model, so the pages and their notebook share one model.
void FanOutAttach(const std::vector<IUpdateableWND*>& children, const std::shared_ptr<IModel_CAT>& model)
{
    for (IUpdateableWND* child : children)
        child->AttachModel(model);
}

// Passes root and hint on unchanged. The notebook reads neither, so what they mean is settled
// between the caller and the pages.
void FanOutUpdate(const std::vector<IUpdateableWND*>& children, IUpdateableWND* root, int hint)
{
    for (IUpdateableWND* child : children)
        child->UpdateFromModel(root, hint);
}

// Commits in list order, which is also tab order, so a later page commits after the pages before
// it.
void FanOutCommit(const std::vector<IUpdateableWND*>& children)
{
    for (IUpdateableWND* child : children)
        child->CommitToModel();
}

void AppendModelPage(wxNotebook* book, std::vector<IUpdateableWND*>& children, wxWindow* page,
                     IUpdateableWND* page_iface, const wxString& caption)
{
    // false keeps the current tab selected and -1 means no image. The caption is translated here,
    // so callers pass untranslated literals.
    book->AddPage(page, wxGetTranslation(caption), false, -1);
    // Pushed only after the tab exists, so the fan-out list stays in the same order as the tabs.
    children.push_back(page_iface);
}

} // namespace vlm

// Keeps the continuous-model windows (and so their registration with the
// toolkit's class information) in every program that has the notebooks.
extern const wxClassInfo* const g_ContinuousWindowsLink;
// The extern declaration above gives this namespace-scope const external linkage, which a const
// would otherwise lack. That makes the reference to the continuous document's class information
// visible outside this file.
const wxClassInfo* const g_ContinuousWindowsLink = wxCLASSINFO(CVLM_DocContinuous);

// Everything but the pages is the same for the four notebooks.
#define VLM_IMPLEMENT_MODEL_NOTEBOOK(CLASSNAME)                                                  \
    wxIMPLEMENT_CLASS(CLASSNAME, wxNotebook);                                                    \
    wxBEGIN_EVENT_TABLE(CLASSNAME, wxNotebook)                                                   \
    wxEND_EVENT_TABLE()                                                                          \
    CLASSNAME::CLASSNAME() {}                                                                    \
    CLASSNAME::~CLASSNAME()                                                                      \
    {                                                                                            \
        m_Children.clear();                                                                      \
        m_Model.reset();                                                                         \
    }                                                                                            \
    void CLASSNAME::AttachModel(std::shared_ptr<vlm::IModel_CAT> model)                          \
    {                                                                                            \
        m_Model = std::move(model);                                                              \
        vlm::FanOutAttach(m_Children, m_Model);                                                  \
    }                                                                                            \
    void CLASSNAME::UpdateFromModel(vlm::IUpdateableWND* root, int hint)                         \
    {                                                                                            \
        vlm::FanOutUpdate(m_Children, root, hint);                                               \
    }                                                                                            \
    void CLASSNAME::CommitToModel() { vlm::FanOutCommit(m_Children); }

// Each expansion gives one notebook its class information, an empty event table and the shared
// model plumbing. The destructor only empties the pointer list and drops this notebook's share of
// the model; it deletes no page. AttachModel stores the model before fanning it out. Pages built
// by Create before any model was attached were given a null model, and they receive the real one
// here.
VLM_IMPLEMENT_MODEL_NOTEBOOK(CVLM_NotebookOptionsCategorical)
VLM_IMPLEMENT_MODEL_NOTEBOOK(CVLM_NotebookPatch)
VLM_IMPLEMENT_MODEL_NOTEBOOK(CVLM_NotebookClass)
VLM_IMPLEMENT_MODEL_NOTEBOOK(CVLM_NotebookLandscapeCategorical)

using vlm::AddModelPage;

bool CVLM_NotebookOptionsCategorical::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                             const wxSize& size, long style)
{
    // If the base window cannot be created, no page is built and m_Children stays empty, so the
    // fan-out calls then do nothing.
    if (!wxNotebook::Create(parent, id, pos, size, style))
        return false;
    // Used as the window style of each page. The patch notebook uses wxBORDER_NONE instead.
    const long page_style = wxBORDER_SUNKEN;
    // Each page receives whatever m_Model holds at this moment. The bool from AddModelPage is not
    // checked, so a page class left out only removes its tab.
    AddModelPage<vlm::CPNL_InputsCategorical>(this, m_Children, m_Model, 10380, page_style, wxT("Input layers"));
    AddModelPage<vlm::CPNL_AnalysisParametersCategorical>(this, m_Children, m_Model, 10339, page_style,
                                                          wxT("Analysis parameters"));
    return true;
}

bool CVLM_NotebookPatch::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                long style)
{
    if (!wxNotebook::Create(parent, id, pos, size, style))
        return false;
    const long page_style = wxBORDER_NONE;
    // Five pages, and the tab order here is also the order of every fan-out call.
    AddModelPage<vlm::CPNL_PatchAreaEdge>(this, m_Children, m_Model, 10098, page_style, wxT("Area - Edge"));
    AddModelPage<vlm::CPNL_PatchShape>(this, m_Children, m_Model, 10235, page_style, wxT("Shape"));
    AddModelPage<vlm::CPNL_PatchCoreArea>(this, m_Children, m_Model, 10363, page_style, wxT("Core area"));
    AddModelPage<vlm::CPNL_PatchContrast>(this, m_Children, m_Model, 10449, page_style, wxT("Contrast"));
    AddModelPage<vlm::CPNL_PatchAggregation>(this, m_Children, m_Model, 10409, page_style, wxT("Aggregation"));
    return true;
}

bool CVLM_NotebookClass::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                long style)
{
    if (!wxNotebook::Create(parent, id, pos, size, style))
        return false;
    const long page_style = wxBORDER_SUNKEN;
    AddModelPage<vlm::CPNL_ClassAreaEdge>(this, m_Children, m_Model, 10031, page_style, wxT("Area - Edge"));
    AddModelPage<vlm::CPNL_ClassShape>(this, m_Children, m_Model, 10095, page_style, wxT("Shape"));
    AddModelPage<vlm::CPNL_ClassCoreArea>(this, m_Children, m_Model, 10193, page_style, wxT("Core area"));
    AddModelPage<vlm::CPNL_ClassContrast>(this, m_Children, m_Model, 10310, page_style, wxT("Contrast"));
    AddModelPage<vlm::CPNL_ClassAggregation>(this, m_Children, m_Model, 10257, page_style, wxT("Aggregation"));
    return true;
}

bool CVLM_NotebookLandscapeCategorical::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                               const wxSize& size, long style)
{
    if (!wxNotebook::Create(parent, id, pos, size, style))
        return false;
    const long page_style = wxBORDER_SUNKEN;
    // These use the same window ids as the class notebook's pages, which live in a different
    // notebook.
    AddModelPage<vlm::CPNL_LandscapeAreaEdge>(this, m_Children, m_Model, 10031, page_style, wxT("Area - Edge"));
    AddModelPage<vlm::CPNL_LandscapeShape>(this, m_Children, m_Model, 10095, page_style, wxT("Shape"));
    AddModelPage<vlm::CPNL_LandscapeCoreArea>(this, m_Children, m_Model, 10193, page_style, wxT("Core area"));
    AddModelPage<vlm::CPNL_LandscapeContrast>(this, m_Children, m_Model, 10310, page_style, wxT("Contrast"));
    AddModelPage<vlm::CPNL_LandscapeAggregation>(this, m_Children, m_Model, 10257, page_style,
                                                 wxT("Aggregation"));
    // The landscape notebook is the only one with a sixth page, for diversity.
    AddModelPage<vlm::CPNL_LandscapeDiversity>(this, m_Children, m_Model, 10103, page_style, wxT("Diversity"));
    return true;
}
