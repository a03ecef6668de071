// Opens a model file only once it has been read: the open document is closed
// for the new one, never for a file that turns out unreadable.

#include "docmanager.h"

#include <vector>

#include <sys/stat.h>

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/intl.h>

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

wxDocTemplate* CVLM_DocManager::SelectDocumentPath(wxDocTemplate** templates, int noTemplates, wxString& path,
                                                   long flags, bool save)
{
    if (save || noTemplates <= 0)
        return wxDocManager::SelectDocumentPath(templates, noTemplates, path, flags, save);
    wxString filters;
    for (int i = 0; i < noTemplates; ++i)
    {
        if (!templates[i]->IsVisible())
            continue;
        if (!filters.empty())
            filters << wxT("|");
        filters << templates[i]->GetDescription() << wxT(" (") << templates[i]->GetFileFilter() << wxT(")|")
                << templates[i]->GetFileFilter();
    }
    int filter = -1;
    const wxString chosen = wxFileSelectorEx(_("Open File"), GetLastDirectory(), wxEmptyString, &filter, filters,
                                             wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    path.clear();
    if (chosen.empty())
        return nullptr;
    SetLastDirectory(wxPathOnly(chosen));
    path = chosen;
    wxDocTemplate* found = FindTemplateForPath(chosen);
    // The one template of the program reads any file the user chose; its
    // reader refuses what is no model file, saying why.
    if (!found)
        for (int i = 0; i < noTemplates && !found; ++i)
            if (templates[i]->IsVisible())
                found = templates[i];
    return found;
}

void CVLM_DocManager::OnMRUFileNotExist(unsigned n, const wxString& filename)
{
    struct stat st;
    if (lstat(filename.fn_str(), &st) != 0)
        RemoveFileFromHistory(n);
    CreateDocument(filename, wxDOC_SILENT);
}
