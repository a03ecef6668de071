// Helpers the windowed program's shell tests share (see the header).

#include "gui_shell_support.h"

#include <algorithm>

#include <dlfcn.h>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/dialog.h>
#include <wx/docview.h>
#include <wx/filedlg.h>
#include <wx/textctrl.h>

#include "gui_test_main.h"
#include "vlm_core/layer_info.h"
#include "vlm_gui/app.h"
#include "vlm_gui/dlg_selectinputlayer.h"
#include "vlm_gui/doc_categorical.h"
#include "vlm_gui/mainframe.h"
#include "vlm_gui/view_categorical.h"

namespace vlmtest {

CVLM_App& StartedApp()
{
    // The flag is set before OnInit runs, so OnInit runs once per process, even when this is
    // called again while it is still running.
    static bool started = false;
    CVLM_App* app = CVLM_App::Get();
    if (!started)
    {
        started = true;
        EnsureWindowManager();
        app->OnInit();
        PumpEvents(300);
    }
    return *app;
}

namespace
{
// Does what opens a file dialog and picks the path in the real dialog: it is
// given the path and, once it is on the screen, answered as its accept
// button answers it (one still open after that is cancelled, so a failing
// test does not hang). Message boxes that follow are answered; their texts
// are returned.
std::vector<wxString> PickInFileDialog(const std::function<void()>& open, const std::wstring& path)
{
    using Respond = void (*)(void*, int);
    // The GTK function is looked up at run time in the loaded process; when it is not found, the
    // test fails and no messages are returned.
    auto respond = reinterpret_cast<Respond>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
    EXPECT_NE(respond, nullptr);
    if (!respond)
        return {};
    const int accept = -3;  // GTK_RESPONSE_ACCEPT
    bool answered = false, forced = false;
    // Dialogs other than the file dialog are answered OK; the file dialog gets wxID_NONE here, and
    // its reply is sent later from CallAfter.
    ModalAnswerer answer([&](wxDialog* dialog) -> int {
        auto* files = dynamic_cast<wxFileDialog*>(dialog);
        if (!files)
            return wxID_OK;
        // The toolkit's file dialog passes here twice on its way to the screen.
        if (answered)
            return wxID_NONE;
        answered = true;
        files->SetPath(wxString(path));
        // Runs once the dialog's modal loop is going: waits up to 10 s for it to be on screen,
        // sends the accept response to its native handle, then allows 5 s for the modal loop to
        // end before cancelling it and marking it forced.
        files->CallAfter([files, respond, &forced]() {
            PumpUntil([files]() { return files->IsShownOnScreen(); }, 10000);
            WaitForLayout(files);
            respond(files->GetHandle(), accept);
            PumpUntil([files]() { return !files->IsModal(); }, 5000);
            if (files->IsModal())
            {
                forced = true;
                files->EndModal(wxID_CANCEL);
            }
        });
        return wxID_NONE;
    });
    open();
    PumpEvents(0);
    // answered stays false when open never showed a file dialog.
    EXPECT_TRUE(answered);
    EXPECT_FALSE(forced);
    return answer.Messages();
}
}  // namespace

std::vector<wxString> PressBatchButton(wxWindow* frame, const char* name, const std::wstring& path)
{
    auto* button = FindNamed<wxButton>(name, frame);
    EXPECT_NE(button, nullptr);
    if (!button)
        return {};
    return PickInFileDialog([button]() { Click(button); }, path);
}

std::vector<wxString> OpenThroughFileMenu(wxWindow* frame, const std::wstring& path)
{
    return PickInFileDialog(
        [frame]() {
            wxCommandEvent event(wxEVT_MENU, wxID_OPEN);
            event.SetEventObject(frame);
            frame->GetEventHandler()->ProcessEvent(event);
        },
        path);
}

CVLM_DocCategorical* NewModelDocument()
{
    // Every open document is closed first; the cast gives null when the new document is not
    // categorical.
    CloseAllDocuments(*StartedApp().GetDocManager());
    wxDocument* doc = StartedApp().GetDocManager()->CreateDocument(wxEmptyString, wxDOC_NEW);
    PumpEvents(100);
    return wxDynamicCast(doc, CVLM_DocCategorical);
}

LayerDialogScript::LayerDialogScript(std::function<void(vlm::CDLG_SelectInputLayer&)> act)
    : m_Answer([act](wxDialog* dialog) -> int {
          auto* layer = dynamic_cast<vlm::CDLG_SelectInputLayer*>(dialog);
          if (!layer)
              return wxID_OK;
          // The act runs from CallAfter inside the dialog's modal loop and after its layout, so it
          // sees the dialog as shown.
          layer->CallAfter([act, layer]() {
              WaitForLayout(layer);
              act(*layer);
              if (layer->IsModal())
                  layer->EndModal(wxID_CANCEL);
          });
          return wxID_NONE;
      })
{
}

long RowOf(vlm::CDLG_SelectInputLayer& dialog, const wxString& caption)
{
    // Only the text of column 1 is compared, and it must match the caption exactly.
    for (long row = 0; row < dialog.m_DataTypeList->GetItemCount(); ++row)
        if (dialog.m_DataTypeList->GetItemText(row, 1) == caption)
            return row;
    return -1;
}

void ChooseRow(vlm::CDLG_SelectInputLayer& dialog, long row)
{
    // The event only reaches the list's handlers with that row; processing it does not change
    // which row the control itself shows as selected.
    wxListEvent event(wxEVT_LIST_ITEM_SELECTED, dialog.m_DataTypeList->GetId());
    event.SetEventObject(dialog.m_DataTypeList);
    event.m_itemIndex = row;
    dialog.m_DataTypeList->GetEventHandler()->ProcessEvent(event);
    PumpEvents(0);
}

CVLM_MainFrame* MaximisedFrame()
{
    CVLM_MainFrame* frame = StartedApp().GetMainFrame();
    frame->Maximize(true);
    EXPECT_TRUE(PumpUntil([frame]() { return frame->IsMaximized(); }, 10000));
    EXPECT_TRUE(WaitForLayout());
    return frame;
}

CVLM_ViewCategorical* ViewOf(wxDocument* doc)
{
    return doc ? wxDynamicCast(doc->GetFirstView(), CVLM_ViewCategorical) : nullptr;
}

wxString ActivityLog(wxDocument* doc)
{
    PumpEvents(0);
    CVLM_ViewCategorical* view = ViewOf(doc);
    return view && view->GetLogControl() ? view->GetLogControl()->GetValue() : wxString();
}

void CloseAllDocuments(wxDocManager& docs)
{
    // The answerer lives until the end of this function and answers No to each dialog that
    // CloseDocuments raises.
    ModalAnswerer no([](wxDialog*) { return wxID_NO; });
    docs.CloseDocuments(true);
    PumpEvents(0);
}

void Click(wxButton* button)
{
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

void WaitForResults(CVLM_DocCategorical* doc, int timeout_ms)
{
    // Fails the test if the document is still storing when the timeout passes; the extra pump
    // handles what the end of storing posted.
    EXPECT_TRUE(PumpUntil([doc]() { return !doc->IsStoringResults(); }, timeout_ms));
    PumpEvents(0);
}

std::shared_ptr<vlm::ILayer_INFO<int32_t>> AsciiLayer(const std::wstring& path)
{
    // The size is fixed at 40 by 30 cells of 30 m, whatever the file at path holds.
    auto record = vlm::create_LayerInfo_INT32(L"460A5C48-CE0B-4ead-B3B9-BA4FFD118AC2", L"Raw ASCII grid",
                                              vlm::LAYER_INFO_LIB_BUILTIN);
    record->set_NameExternal(path);
    record->set_RowCount(40);
    record->set_ColCount(30);
    record->set_CellSize(30.0);
    return record;
}

wxString ShownText(wxListCtrl* list, long row, int column)
{
    wxRect cell;
    if (!list->GetSubItemRect(row, column, cell))
        return wxString();
    const wxString text = list->GetItemText(row, column);
    // The right edge is the nearer of the cell's edge and the list's client edge, so a cell cut
    // off by the list counts only up to what is visible.
    const int right = std::min(cell.x + cell.width, list->GetClientSize().x);
    wxString shown;
    // The prefix grows while it fits from the cell's left edge: if "abc" fits and "abcd" does not,
    // the result is "abc"; it is empty when no character fits.
    for (size_t n = 1; n <= text.length() && cell.x + list->GetTextExtent(text.Left(n)).x <= right; ++n)
        shown = text.Left(n);
    return shown;
}

}  // namespace vlmtest
