#pragma once
// The document manager of the windowed program: one model open at a time, and
// a model file that cannot be read leaves the model that was open.

#include <wx/docview.h>

class CVLM_DocManager : public wxDocManager
{
public:
    CVLM_DocManager() : wxDocManager(0, true) {}
    wxDocument* CreateDocument(const wxString& path, long flags = 0) override;
    // The toolkit's file dialog, without the toolkit's own test of the file
    // chosen, which refuses anything but a plain file with no reason given:
    // the model file's reader says why it cannot read a file, as it does for
    // the console program.
    wxDocTemplate* SelectDocumentPath(wxDocTemplate** templates, int noTemplates, wxString& path, long flags,
                                      bool save = false) override;
    // A recent-files entry that is no plain file (a named pipe now, or gone):
    // the reader says why it cannot be opened; only an entry whose file is
    // gone leaves the list.
    void OnMRUFileNotExist(unsigned n, const wxString& filename) override;
};
