// Opens a model file only once it has been read: the open document is closed
// for the new one, never for a file that turns out unreadable.

#include "docmanager.h"

#include <vector>

#include "doc_categorical.h"

wxDocument* CVLM_DocManager::CreateDocument(const wxString& path, long flags)
{
    if ((flags & wxDOC_NEW) || GetDocuments().empty())
        return wxDocManager::CreateDocument(path, flags);
    wxString chosen = path;
    if (chosen.empty())
    {
        std::vector<wxDocTemplate*> templates;
        for (wxObject* item : GetTemplates())
        {
            auto* doc_template = static_cast<wxDocTemplate*>(item);
            if (doc_template->IsVisible())
                templates.push_back(doc_template);
        }
        if (templates.empty() ||
            !SelectDocumentPath(templates.data(), static_cast<int>(templates.size()), chosen, flags))
            return nullptr;
    }
    // A file open already is only shown again.
    if (FindDocumentByPath(chosen))
        return wxDocManager::CreateDocument(chosen, flags);
    std::shared_ptr<vlm::IModel_CAT> model = CVLM_DocCategorical::ReadModelFile(chosen);
    if (!model)
        return nullptr;
    CVLM_DocCategorical::HandOverModel(chosen, model);
    wxDocument* opened = wxDocManager::CreateDocument(chosen, flags);
    // Not taken when the open document was not closed after all.
    CVLM_DocCategorical::HandOverModel(wxString(), nullptr);
    return opened;
}
