#pragma once
// The activity log's toolkit log target: appends each message as a line of
// the log's text control, as the toolkit's own text-control target does, and
// keeps what the control shows in step with its text.

#include <memory>

#include <wx/log.h>

class wxTextCtrl;

namespace vlm
{

class CLogTextCtrl : public wxLogTextCtrl
{
public:
    explicit CLogTextCtrl(wxTextCtrl* control);

protected:
    void DoLogText(const wxString& message) override;

private:
    wxTextCtrl* m_Control;
    std::shared_ptr<bool> m_RedrawPending;
};

}  // namespace vlm
