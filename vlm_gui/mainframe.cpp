/*
 * Sets up the program's main frame and its one swappable content window. The constructor reads the
 * recent-file list from the configuration before building the menus, so the list's entries land in
 * the File menu. It then builds the tool bar and status bar, shows the logo as content and
 * maximises the frame. The destructor writes the list back to the same configuration group.
 * Bitmaps for menus and tools come from a fixed name-to-image table. SetContentWindow and ShowLogo
 * each destroy the previous content window before installing the new one.
 */
#include "mainframe.h"

#include <map>
#include <memory>

#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/toolbar.h>

#include "app.h"
#include "dlg_small.h"
#include "forms/shell_images.h"

wxIMPLEMENT_CLASS(CVLM_MainFrame, wxDocParentFrame);

// Recent-file entries use the toolkit's ids wxID_FILE1 to wxID_FILE9, so a single range handler
// serves all of them.
wxBEGIN_EVENT_TABLE(CVLM_MainFrame, wxDocParentFrame)
    EVT_MENU_RANGE(wxID_FILE1, wxID_FILE9, CVLM_MainFrame::OnMRUFile)
    EVT_MENU(wxID_HELP_CONTENTS, CVLM_MainFrame::OnHelpContents)
    EVT_MENU(wxID_ABOUT, CVLM_MainFrame::OnAbout)
wxEND_EVENT_TABLE()

CVLM_MainFrame::CVLM_MainFrame(wxDocManager* manager, wxFrame* parent, wxWindowID id, const wxString& title,
                               const wxPoint& pos, const wxSize& size, long style)
    : wxDocParentFrame(manager, parent, id, title, pos, size, style, wxFrameNameStr)
{
    // Must run before BuildMenuBar, whose AddFilesToMenu call copies the loaded entries into the
    // File menu.
    LoadFileHistory();
    BuildMenuBar();
    BuildToolBar();
    BuildStatusBar();
    if (manager)
        manager->FileHistoryUseMenu(m_FileMenu);
    // No content window exists yet, so this only installs the sizer and the logo.
    ShowLogo();
    Maximize(true);
    Centre(wxBOTH);
#ifdef __WXGTK__
    // Under a window manager that reports its frame sizes, the toolkit holds
    // back the first showing until the report comes and then lays the frame
    // out at the 2 x 1 pixels it gave the unshown window, narrower than the
    // menu bar and the tool bar (the toolkit complains of both on standard
    // error). The frame is maximised, so the frame sizes need not be known
    // beforehand: it is shown at once, at its own size.
    m_deferShow = false;
#endif
}

CVLM_MainFrame::~CVLM_MainFrame()
{
    // Without a document manager there is no list to save.
    if (wxDocManager* manager = GetDocumentManager())
    {
        wxLogNull quiet;  // a configuration that cannot be written loses the list, nothing more
        std::unique_ptr<wxConfigBase> config(OpenHistoryConfig());
        // The same "FileHistory" group that LoadFileHistory reads; the path returns to the root
        // before Flush writes the file.
        config->SetPath(wxT("FileHistory"));
        manager->FileHistorySave(*config);
        config->SetPath(wxT("/"));
        config->Flush();
    }
}

wxConfigBase* CVLM_MainFrame::OpenHistoryConfig()
{
    // The caller owns the returned object; both callers here hold it in a unique_ptr.
    return new wxConfig(wxT("VELMORA"), wxT("VLM4"), wxEmptyString, wxEmptyString,
                        wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE);
}

void CVLM_MainFrame::LoadFileHistory()
{
    wxDocManager* manager = GetDocumentManager();
    if (!manager)
        return;
    wxLogNull quiet;  // no configuration yet: an empty list
    std::unique_ptr<wxConfigBase> config(OpenHistoryConfig());
    config->SetPath(wxT("FileHistory"));
    manager->FileHistoryLoad(*config);
    config->SetPath(wxT("/"));
}

wxBitmap CVLM_MainFrame::GetBitmapResource(const wxString& name)
{
    // Built once on first use. N16 names are menu images and N24 names are tool images. D24 names
    // are passed to AddTool as the disabled-state image.
    static const std::map<wxString, const char* const*> images = {
        {wxT("Document - N16.xpm"), xpm_document_n16}, {wxT("Open - N16.xpm"), xpm_open_n16},
        {wxT("Close - N16.xpm"), xpm_close_n16},       {wxT("Save - N16.xpm"), xpm_save_n16},
        {wxT("Save as - N16.xpm"), xpm_saveas_n16},    {wxT("Turn off - N16.xpm"), xpm_turnoff_n16},
        {wxT("Go - N16.xpm"), xpm_go_n16},             {wxT("Reports - N16.xpm"), xpm_reports_n16},
        {wxT("Help book - N16.xpm"), xpm_helpbook_n16}, {wxT("Info - N16.xpm"), xpm_info_n16},
        {wxT("Document - N24.xpm"), xpm_document_n24}, {wxT("Open - N24.xpm"), xpm_open_n24},
        {wxT("Open - D24.xpm"), xpm_open_d24},         {wxT("Save - N24.xpm"), xpm_save_n24},
        {wxT("Save - D24.xpm"), xpm_save_d24},         {wxT("Save as - N24.xpm"), xpm_saveas_n24},
        {wxT("Save as - D24.xpm"), xpm_saveas_d24},    {wxT("Go - N24.xpm"), xpm_go_n24},
        {wxT("Go - D24.xpm"), xpm_go_d24},
    };
    auto it = images.find(name);
    // An unknown name yields a null bitmap; the menu helper then adds the item without an image.
    if (it == images.end())
        return wxNullBitmap;
    return wxBitmap(it->second);
}

void CVLM_MainFrame::BuildMenuBar()
{
    wxMenuBar* bar = new wxMenuBar;
    // Adds one menu item, and sets its image only when the bitmap is valid, so a missing image
    // never fails the menu.
    auto item = [](wxMenu* menu, int id, const wxString& label, const wxString& help, const wxBitmap& image) {
        wxMenuItem* entry = new wxMenuItem(menu, id, label, help, wxITEM_NORMAL);
        if (image.IsOk())
            entry->SetBitmap(image);
        menu->Append(entry);
    };

    m_FileMenu = new wxMenu;
    item(m_FileMenu, wxID_NEW, _("&New"), _("Creates a new Velmora analysis"), GetBitmapResource(wxT("Document - N16.xpm")));
    m_FileMenu->AppendSeparator();
    item(m_FileMenu, wxID_OPEN, _("&Open"), _("Opens a Velmora analysis"), GetBitmapResource(wxT("Open - N16.xpm")));
    item(m_FileMenu, wxID_CLOSE, _("&Close"), _("Close the current analysis"), GetBitmapResource(wxT("Close - N16.xpm")));
    m_FileMenu->AppendSeparator();
    item(m_FileMenu, wxID_SAVE, _("&Save"), _("Save the current analysis parameters"),
         GetBitmapResource(wxT("Save - N16.xpm")));
    item(m_FileMenu, wxID_SAVEAS, _("Save &As"), _("Save the currently open analysis under a different name"),
         GetBitmapResource(wxT("Save as - N16.xpm")));
    m_FileMenu->AppendSeparator();
    item(m_FileMenu, wxID_EXIT, _("E&xit"), _("Exit Velmora"), GetBitmapResource(wxT("Turn off - N16.xpm")));
    bar->Append(m_FileMenu, _("&File"));

    m_AnalysisMenu = new wxMenu;
    // These three items take their images directly from the image headers, not from the name
    // table, and have no status-bar help.
    item(m_AnalysisMenu, ID_MENU_PATCH_METRICS, _("Choose patch metrics"), wxEmptyString, wxBitmap(xpm_patch_n16));
    item(m_AnalysisMenu, ID_MENU_CLASS_METRICS, _("Choose class metrics"), wxEmptyString, wxBitmap(xpm_class_n16));
    item(m_AnalysisMenu, ID_MENU_LANDSCAPE_METRICS, _("Choose landscape metrics"), wxEmptyString,
         wxBitmap(xpm_landscape_n16));
    m_AnalysisMenu->AppendSeparator();
    item(m_AnalysisMenu, ID_MENU_RUN, _("&Run"), _("Run analysis with the current parameters"),
         GetBitmapResource(wxT("Go - N16.xpm")));
    m_AnalysisMenu->AppendSeparator();
    item(m_AnalysisMenu, ID_MENU_VIEW_RESULTS, _("View results"), _("View results"),
         GetBitmapResource(wxT("Reports - N16.xpm")));
    bar->Append(m_AnalysisMenu, _("&Analysis"));

    m_HelpMenu = new wxMenu;
    item(m_HelpMenu, wxID_HELP_CONTENTS, _("Help &Contents"), _("Shows the help online contents"),
         GetBitmapResource(wxT("Help book - N16.xpm")));
    m_HelpMenu->AppendSeparator();
    item(m_HelpMenu, wxID_ABOUT, _("&About"), _("Shows version and copyright information"),
         GetBitmapResource(wxT("Info - N16.xpm")));
    bar->Append(m_HelpMenu, _("&Help"));

    // The history's entries are appended after Exit; they carry the wxID_FILE ids that OnMRUFile
    // handles.
    if (wxDocManager* manager = GetDocumentManager())
    {
        if (wxFileHistory* history = manager->GetFileHistory())
        {
            history->UseMenu(m_FileMenu);
            history->AddFilesToMenu(m_FileMenu);
        }
    }
    SetMenuBar(bar);
}

void CVLM_MainFrame::BuildToolBar()
{
    // wxTB_TEXT shows each tool's label under its 24 x 24 image.
    wxToolBar* bar = CreateToolBar(wxTB_FLAT | wxTB_HORIZONTAL | wxTB_TEXT, ID_TOOLBAR_MAIN, wxT("ID_TOOLBAR_MAIN"));
    bar->SetToolBitmapSize(wxSize(24, 24));
    bar->AddTool(wxID_NEW, _("New"), GetBitmapResource(wxT("Document - N24.xpm")), wxNullBitmap, wxITEM_NORMAL,
                 _("New file"), _("Create a new file"));
    bar->AddTool(wxID_OPEN, _("Open"), GetBitmapResource(wxT("Open - N24.xpm")),
                 GetBitmapResource(wxT("Open - D24.xpm")), wxITEM_NORMAL, _("Open file"), _("Open an existing file"));
    bar->AddTool(wxID_SAVE, _("Save"), GetBitmapResource(wxT("Save - N24.xpm")),
                 GetBitmapResource(wxT("Save - D24.xpm")), wxITEM_NORMAL, _("Save file"), _("Save the current file"));
    bar->AddTool(wxID_SAVEAS, _("Save as"), GetBitmapResource(wxT("Save as - N24.xpm")),
                 GetBitmapResource(wxT("Save as - D24.xpm")), wxITEM_NORMAL, _("Save file as"),
                 _("Save current file under a new name"));
    bar->AddTool(ID_MENU_RUN, _("Run"), GetBitmapResource(wxT("Go - N24.xpm")),
                 GetBitmapResource(wxT("Go - D24.xpm")), wxITEM_NORMAL, _("Run analysis"),
                 _("Run the currently loaded analysis"));
    bar->Realize();
}

void CVLM_MainFrame::BuildStatusBar()
{
    m_StatusBar = new wxStatusBar(this, ID_STATUSBAR_MAIN, wxSTB_SIZEGRIP | wxBORDER_NONE, wxT("ID_STATUSBAR_MAIN"));
    m_StatusBar->SetFieldsCount(2);
    SetStatusBar(m_StatusBar);
}

void CVLM_MainFrame::OnMRUFile(wxCommandEvent& event)
{
    wxDocManager* manager = GetDocumentManager();
    if (!manager)
        return;
    // The menu id maps to a history index: wxID_FILE1 gives 0 and wxID_FILE3 gives 2. An index at
    // or past the list's count is ignored, because the id range reaches nine entries while the
    // list may hold fewer.
    const size_t index = static_cast<size_t>(event.GetId() - wxID_FILE1);
    if (index >= manager->GetHistoryFilesCount())
        return;
    const wxString path = manager->GetHistoryFile(index);
    // wxDOC_SILENT opens the file without first showing a file dialog.
    if (!path.empty())
        manager->CreateDocument(path, wxDOC_SILENT);
}

void CVLM_MainFrame::OnHelpContents(wxCommandEvent& /*event*/)
{
    // When no application object is returned, the request is dropped.
    if (CVLM_App* app = CVLM_App::Get())
        app->ShowHelp(wxEmptyString);
}

void CVLM_MainFrame::OnAbout(wxCommandEvent& /*event*/)
{
    vlm::CDLG_About dialog(this);
    dialog.ShowModal();
}

void CVLM_MainFrame::SetContentWindow(wxWindow* window)
{
    wxASSERT_MSG(window != nullptr, wxT("window"));
    // The assertion fires only in debug builds; a release build still returns here on null.
    if (!window)
        return;
    // Passing the current window again keeps it, so it is only laid out anew. The window is
    // detached before Destroy so the frame's sizer keeps no item for it.
    if (m_ContentWindow && m_ContentWindow != window)
    {
        if (wxSizer* sizer = GetSizer())
            sizer->Detach(m_ContentWindow);
        m_ContentWindow->Destroy();
    }
    m_ContentWindow = window;
    Layout();
}

void CVLM_MainFrame::ShowLogo()
{
    if (m_ContentWindow)
    {
        if (wxSizer* sizer = GetSizer())
            sizer->Detach(m_ContentWindow);
        m_ContentWindow->Destroy();
        m_ContentWindow = nullptr;
    }
    wxBoxSizer* sizer = new wxBoxSizer(wxHORIZONTAL);
    // The true argument makes the frame delete its previous sizer.
    SetSizer(sizer, true);
    // The stretching spacer takes all spare width, pushing the logo to the right; wxALIGN_BOTTOM
    // places it at the bottom.
    sizer->Add(5, 5, 1, wxALIGN_BOTTOM | wxALL, 0);
    wxStaticBitmap* logo = new wxStaticBitmap(this, ID_STATIC_LOGO, wxBitmap(xpm_logo32), wxDefaultPosition,
                                              wxSize(32, 32), 0);
    sizer->Add(logo, 0, wxALIGN_BOTTOM | wxALL, 0);
    // Recorded as content, so the next SetContentWindow or ShowLogo destroys it.
    m_ContentWindow = logo;
    logo->Refresh();
    Layout();
}
