#pragma once
// The windowed program's only top-level window: the document/view parent
// frame with menus, tool bar, status bar, the recent-file list and one
// content window (the logo, or the categorical view's window tree).

#include <wx/bitmap.h>
#include <wx/docview.h>
#include <wx/menu.h>
#include <wx/statusbr.h>

#define ID_FRAME_MAIN 20300
#define ID_TOOLBAR_MAIN 20000
#define ID_STATUSBAR_MAIN 20310
#define ID_MENU_PATCH_METRICS 20301
#define ID_MENU_CLASS_METRICS 20302
#define ID_MENU_LANDSCAPE_METRICS 20303
#define ID_MENU_RUN 20304
#define ID_MENU_VIEW_RESULTS 20305
#define ID_STATIC_LOGO 5105

class wxConfigBase;

class CVLM_MainFrame : public wxDocParentFrame
{
    wxDECLARE_CLASS(CVLM_MainFrame);
    wxDECLARE_EVENT_TABLE();

public:
    CVLM_MainFrame(wxDocManager* manager, wxFrame* parent, wxWindowID id, const wxString& title,
                   const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                   long style = wxDEFAULT_FRAME_STYLE);
    ~CVLM_MainFrame() override;

    virtual void OnHelpContents(wxCommandEvent& event);
    virtual void OnAbout(wxCommandEvent& event);

    void LoadFileHistory();
    void BuildMenuBar();
    void BuildToolBar();
    void BuildStatusBar();
    static wxBitmap GetBitmapResource(const wxString& name);
    void OnMRUFile(wxCommandEvent& event);
    // Destroys the current content window and makes window the content;
    // the caller places the window in a sizer of its own.
    void SetContentWindow(wxWindow* window);
    // The logo in the bottom right corner as content.
    void ShowLogo();

    wxWindow* GetContentWindow() const { return m_ContentWindow; }
    wxMenu* GetFileMenu() const { return m_FileMenu; }

    // The configuration that keeps the recent-file list (application
    // "VELMORA", vendor "VLM4"); a file-based configuration on this platform.
    static wxConfigBase* OpenHistoryConfig();

private:
    wxWindow* m_ContentWindow = nullptr;
    wxMenu* m_FileMenu = nullptr;
    wxMenu* m_AnalysisMenu = nullptr;
    wxMenu* m_HelpMenu = nullptr;
    wxStatusBar* m_StatusBar = nullptr;
};
