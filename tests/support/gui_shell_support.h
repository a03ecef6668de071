#pragma once
// Helpers the windowed program's shell tests share: the categorical view of a
// document, its activity log, closing every document, pressing a button, and
// waiting for a run's results to be kept.

#include <wx/string.h>

class wxButton;
class wxDocManager;
class wxDocument;
class CVLM_DocCategorical;
class CVLM_ViewCategorical;

namespace vlmtest {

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

}  // namespace vlmtest
