#pragma once
// The four model-bound notebooks of the categorical view: they build their
// pages, pass AttachModel / UpdateFromModel / CommitToModel on to them in page
// order, and show one page at a time.

#include <memory>
#include <type_traits>
#include <vector>

#include <wx/notebook.h>

#include "updateablewnd.h"

namespace vlm
{
class IModel_CAT;

namespace nbdetail
{
template <class T, class = void>
struct is_complete : std::false_type
{
};
template <class T>
struct is_complete<T, std::void_t<decltype(sizeof(T))>> : std::true_type
{
};
} // namespace nbdetail

// Fan-out shared by the notebooks (and usable by any other window holding a
// list of model-bound children).
void FanOutAttach(const std::vector<IUpdateableWND*>& children, const std::shared_ptr<IModel_CAT>& model);
void FanOutUpdate(const std::vector<IUpdateableWND*>& children, IUpdateableWND* root, int hint);
void FanOutCommit(const std::vector<IUpdateableWND*>& children);

// Adds an already created page window to a notebook and to a fan-out list
// (translated caption, not selected, no image).
void AppendModelPage(wxNotebook* book, std::vector<IUpdateableWND*>& children, wxWindow* page,
                     IUpdateableWND* page_iface, const wxString& caption);

// Builds one page of class Page in the notebook's order of steps: construct,
// attach the model, create the window, add it as a tab, append it to the
// fan-out list. A page class that is not (yet) defined is skipped; answers
// whether a page was added.
template <class Page>
bool AddModelPage(wxNotebook* book, std::vector<IUpdateableWND*>& children, const std::shared_ptr<IModel_CAT>& model,
                  wxWindowID id, long style, const wxString& caption)
{
    if constexpr (nbdetail::is_complete<Page>::value)
    {
        Page* page = new Page();
        IUpdateableWND* iface = page;
        iface->AttachModel(model);
        page->Create(book, id, wxDefaultPosition, wxDefaultSize, style);
        AppendModelPage(book, children, page, iface, caption);
        return true;
    }
    else
    {
        (void)book; (void)children; (void)model; (void)id; (void)style; (void)caption;
        return false;
    }
}

#define VLM_DECLARE_MODEL_NOTEBOOK(CLASSNAME)                                                    \
    class CLASSNAME : public wxNotebook, public vlm::IUpdateableWND                              \
    {                                                                                            \
    public:                                                                                      \
        CLASSNAME();                                                                             \
        ~CLASSNAME() override;                                                                   \
        bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,     \
                    const wxSize& size = wxDefaultSize, long style = 0);                         \
        void UpdateFromModel(vlm::IUpdateableWND* root, int hint) override;                      \
        void CommitToModel() override;                                                           \
        void AttachModel(std::shared_ptr<vlm::IModel_CAT> model) override;                       \
        const std::shared_ptr<vlm::IModel_CAT>& get_Model() const { return m_Model; }            \
        const std::vector<vlm::IUpdateableWND*>& get_Children() const { return m_Children; }     \
                                                                                                 \
    protected:                                                                                   \
        std::shared_ptr<vlm::IModel_CAT> m_Model;                                                \
        std::vector<vlm::IUpdateableWND*> m_Children;                                            \
                                                                                                 \
    private:                                                                                     \
        wxDECLARE_CLASS(CLASSNAME);                                                              \
        wxDECLARE_EVENT_TABLE();                                                                 \
    };

} // namespace vlm

// The notebooks carry no namespace of their own (the view names them so).
VLM_DECLARE_MODEL_NOTEBOOK(CVLM_NotebookOptionsCategorical)  // input layers, analysis parameters
VLM_DECLARE_MODEL_NOTEBOOK(CVLM_NotebookPatch)               // five patch-level metric pages
VLM_DECLARE_MODEL_NOTEBOOK(CVLM_NotebookClass)               // five class-level metric pages
VLM_DECLARE_MODEL_NOTEBOOK(CVLM_NotebookLandscapeCategorical) // six landscape-level metric pages
