#pragma once
// The document manager of the windowed program: one model open at a time, and
// a model file that cannot be read leaves the model that was open.

#include <wx/docview.h>

class CVLM_DocManager : public wxDocManager
{
public:
    CVLM_DocManager() : wxDocManager(0, true) {}
    wxDocument* CreateDocument(const wxString& path, long flags = 0) override;
};
