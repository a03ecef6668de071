#pragma once
// Helpers the windowed program's shell tests share: the program started once
// under the window manager, a new document, the maximised main frame, the
// categorical view of a document, its activity log, closing every document,
// pressing a button, and waiting for a run's results to be kept.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/string.h>
#include <wx/window.h>

#include "gui_test_main.h"

class wxButton;
class wxListCtrl;
class wxDocManager;
class wxDocument;
class CVLM_App;
class CVLM_DocCategorical;
class CVLM_MainFrame;
class CVLM_ViewCategorical;
namespace vlm {
class CDLG_SelectInputLayer;
template <typename T>
class ILayer_INFO;
}

// Layout cases run only on a screen of a registered size.
#define REQUIRE_TEST_SCREEN()                                                                            \
    if (vlmtest::TestScreen().empty())                                                                   \
    GTEST_SKIP() << "runs on a screen of the size VLM_TEST_SCREEN gives (registered at 1280x800 and 1024x768)"

namespace vlmtest {

// The program, started on first use under the window manager.
CVLM_App& StartedApp();

// A new document, every other one closed first.
CVLM_DocCategorical* NewModelDocument();

// The main frame, maximised and laid out.
CVLM_MainFrame* MaximisedFrame();

// Acts on the layer dialog once it is up, then closes it if the act left it
// open; every other dialog is answered OK.
class LayerDialogScript
{
public:
    explicit LayerDialogScript(std::function<void(vlm::CDLG_SelectInputLayer&)> act);

private:
    ModalAnswerer m_Answer;
};

// The row of the data type with this caption in the layer dialog's list, or -1.
long RowOf(vlm::CDLG_SelectInputLayer& dialog, const wxString& caption);

// A click on the layer dialog's data-type row, as the list reports it.
void ChooseRow(vlm::CDLG_SelectInputLayer& dialog, long row);

// The window of that name within |within|, if it is a T.
template <typename T>
T* FindNamed(const char* name, wxWindow* within)
{
    return wxDynamicCast(wxWindow::FindWindowByName(name, within), T);
}

// Clicks a batch button ("ID_BTN_BATCH_SAVE", "ID_BTN_BATCH_LOAD") and picks
// the path in the real file dialog it opens: the dialog is given the path
// and, once it is on the screen, answered as its accept button answers it
// (a dialog still open after that is cancelled, so a failing test does not
// hang). Message boxes that follow are answered; their texts are returned.
std::vector<wxString> PressBatchButton(wxWindow* frame, const char* name, const std::wstring& path);

// File > Open of the main frame, the path picked in its real file dialog as above.
std::vector<wxString> OpenThroughFileMenu(wxWindow* frame, const std::wstring& path);

// The document's categorical view, or null.
CVLM_ViewCategorical* ViewOf(wxDocument* doc);

// What the document's activity log shows, once pending events are handled.
wxString ActivityLog(wxDocument* doc);

// Closes every document, answering "No" to the save question.
void CloseAllDocuments(wxDocManager& docs);

// Presses a button through its own event handler.
void Click(wxButton* button);

// The results of a run are kept from the event loop after the run command
// returns: waits until they are (a test failure past the time given).
void WaitForResults(CVLM_DocCategorical* doc, int timeout_ms = 60000);

// An ASCII-grid layer record, its file never read.
std::shared_ptr<vlm::ILayer_INFO<int32_t>> AsciiLayer(const std::wstring& path);

// The part of a list cell that the list shows: its text up to the cell's or
// the list's visible right edge, whichever comes first.
wxString ShownText(wxListCtrl* list, long row, int column);

}  // namespace vlmtest
