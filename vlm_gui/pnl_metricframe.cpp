// Shared behaviour of the metric selection pages (see pnl_metricframe.h).

#include "pnl_metricframe.h"
#include "gui_log.h"
#include "labelwrapper.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <utility>

#include <wx/event.h>
#include <wx/msgdlg.h>

#include "vlm_core/decimaltext.h"
#include "vlm_core/numeric_entry.h"
#include "vlm_core/model_cat.h"

int wxEVT_UPDATE_FROM_MODEL = wxNewEventType();

namespace vlm
{

// ---------------------------------------------------------------- selection

void CommitMetricBoxes(IModel_CAT& model, const MetricMap& map)
{
    for (const MetricBox& entry : map)
    {
        if (entry.box == nullptr)
            continue;
        model.TrySetMetricSelected(entry.metric_id, entry.box->GetValue());
    }
}

void ShowMetricBoxes(IModel_CAT& model, const MetricMap& map)
{
    for (const MetricBox& entry : map)
    {
        if (entry.box == nullptr)
            continue;
        bool selected = false;
        model.TryGetMetricSelected(entry.metric_id, selected);
        entry.box->SetValue(selected);   // SetValue raises no check-box event
    }
}

void ApplySelection(const MetricMap& map, SelectionAction action)
{
    for (const MetricBox& entry : map)
    {
        if (entry.box == nullptr)
            continue;
        switch (action)
        {
        case SelectionAction::SelectAll:
            entry.box->SetValue(true);
            break;
        case SelectionAction::DeselectAll:
            entry.box->SetValue(false);
            break;
        case SelectionAction::Invert:
            entry.box->SetValue(!entry.box->GetValue());
            break;
        }
    }
}

// ------------------------------------------------------------------- layout

wxBoxSizer* BuildPageSkeleton(wxPanel* panel, const wxString& formName, wxWindowID scrolledId,
                              const wxString& scrolledName, const wxSize& scrolledSizeDU,
                              wxScrolledWindow** scrolled, int scrolledFlag)
{
    panel->SetName(formName);

    wxBoxSizer* panelSizer = new wxBoxSizer(wxHORIZONTAL);
    panel->SetSizer(panelSizer);

    const wxSize size = (scrolledSizeDU == wxDefaultSize) ? wxDefaultSize
                                                          : panel->ConvertDialogToPixels(scrolledSizeDU);
    wxScrolledWindow* window = new wxScrolledWindow(panel, scrolledId, wxDefaultPosition, size,
                                                    wxHSCROLL | wxVSCROLL);
    window->SetName(scrolledName);
    AddItem(panelSizer, window, 1, scrolledFlag, 5);
    // A wheel notch moves a few lines, not a few pixels.
    window->SetScrollRate(20, 20);

    wxBoxSizer* pageSizer = new wxBoxSizer(wxVERTICAL);
    window->SetSizer(pageSizer);

    if (scrolled != nullptr)
        *scrolled = window;
    return pageSizer;
}

void AddSelectionRow(wxWindow* parent, wxSizer* pageSizer, wxWindowID selectAllId,
                     wxWindowID deselectAllId, wxWindowID invertId)
{
    wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
    // The row keeps its own width rather than spanning the whole table: on a
    // table wider than the pane the buttons stay in sight at its left.
    AddItem(pageSizer, row, 0, wxALL, 5);
    // Each button as wide as its caption: three of the widest one's width,
    // or of the toolkit's least button width, reach past a narrow pane.
    AddButton(parent, row, selectAllId, _("Select all"), wxT("ID_BTN_SELECT_ALL"), wxBU_EXACTFIT,
              wxALL | wxALIGN_CENTER_VERTICAL, 5, 0);
    AddButton(parent, row, deselectAllId, _("De-select all"), wxT("ID_BTN_DESELECT_ALL"), wxBU_EXACTFIT,
              wxALL | wxALIGN_CENTER_VERTICAL, 5, 0);
    AddButton(parent, row, invertId, _("Invert selection"), wxT("ID_BTN_INVERT_SELECTION"), wxBU_EXACTFIT,
              wxALL | wxALIGN_CENTER_VERTICAL, 5, 0);
}

int FitSizerFlags(const wxSizer* sizer, int flag)
{
    const int alignment = wxALIGN_CENTER_HORIZONTAL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALIGN_BOTTOM;
    if (flag & wxEXPAND)
        return flag & ~alignment;
    if (const wxBoxSizer* box = wxDynamicCast(const_cast<wxSizer*>(sizer), wxBoxSizer))
    {
        if (box->GetOrientation() == wxVERTICAL)
            flag &= ~(wxALIGN_CENTER_VERTICAL | wxALIGN_BOTTOM);
        else
            flag &= ~(wxALIGN_CENTER_HORIZONTAL | wxALIGN_RIGHT);
    }
    return flag;
}

void AddItem(wxSizer* sizer, wxWindow* window, int proportion, int flag, int border)
{
    sizer->Add(window, proportion, FitSizerFlags(sizer, flag), border);
}

void AddItem(wxSizer* sizer, wxSizer* child, int proportion, int flag, int border)
{
    sizer->Add(child, proportion, FitSizerFlags(sizer, flag), border);
}

void AddSpacerItem(wxSizer* sizer, int width, int height, int proportion, int flag, int border)
{
    sizer->Add(width, height, proportion, FitSizerFlags(sizer, flag), border);
}

wxCheckBox* AddMetricCheckBox(wxWindow* parent, wxSizer* sizer, wxWindowID id,
                              const wxString& caption, const wxString& name, int flag, int border,
                              int proportion)
{
    // A box of a table has no caption of its own; the toolkit would hide its
    // empty label, and scrolling the page then moves that hidden label and
    // complains at every step. A zero-width space keeps the label shown.
    const wxString shown = caption.empty() ? wxString(wxUniChar(0x200B)) : caption;
    wxCheckBox* box = new wxCheckBox(parent, id, shown, wxDefaultPosition, wxDefaultSize, 0);
    box->SetValue(false);
    box->SetName(name);
    if (sizer != nullptr)
        AddItem(sizer, box, proportion, flag, border);
    return box;
}

wxStaticText* AddLabel(wxWindow* parent, wxSizer* sizer, wxWindowID id, const wxString& caption,
                       const wxString& name, int flag, int border, int proportion)
{
    return AddStyledLabel(parent, sizer, id, caption, name, 0, flag, border, proportion);
}

wxStaticText* AddStyledLabel(wxWindow* parent, wxSizer* sizer, wxWindowID id,
                             const wxString& caption, const wxString& name, long style, int flag,
                             int border, int proportion)
{
    wxStaticText* label = new wxStaticText(parent, id, caption, wxDefaultPosition, wxDefaultSize, style);
    if (!name.empty())
        label->SetName(name);
    else if (id == wxID_STATIC)
        label->SetName(wxT("wxID_STATIC"));
    if (sizer != nullptr)
        AddItem(sizer, label, proportion, flag, border);
    return label;
}

wxButton* AddButton(wxWindow* parent, wxSizer* sizer, wxWindowID id, const wxString& caption,
                    const wxString& name, long style, int flag, int border, int proportion)
{
    wxButton* button = new wxButton(parent, id, caption, wxDefaultPosition, wxDefaultSize, style);
    button->SetName(name);
    if (sizer != nullptr)
        AddItem(sizer, button, proportion, flag, border);
    return button;
}

void FinishPageSkeleton(wxScrolledWindow* scrolled, const wxSize& minSizeDU)
{
    // The page scrolls whatever does not fit its notebook: a minimum as large
    // as the content (or a fixed one larger than the pane) would make the
    // notebook cut the page off with no way to reach the rest.
    if (minSizeDU != wxDefaultSize)
        scrolled->SetInitialSize(scrolled->ConvertDialogToPixels(minSizeDU));
    scrolled->SetMinSize(wxSize(100, 100));
    scrolled->FitInside();
    // Texts wider than the visible width (long notes, parameter lines) wrap.
    CLabelWrapper::Attach(scrolled);
}

// --------------------------------------------------------------- parameters

wxString RealParameterLine(double value, const wxString& unknownText, const wxString& knownFormat)
{
    if (value < 0)
        return unknownText;
    return HeldValueLine(knownFormat, value);
}

void ShowRealParameterLine(wxStaticText* label, double value, const wxString& unknownText,
                           const wxString& knownFormat)
{
    // Room for a distance of millions of metres to the hundredth.
    SetValueLine(label, RealParameterLine(value, unknownText, knownFormat),
                 RealParameterLine(9999999.99, unknownText, knownFormat));
}

wxString HeldValueLine(const wxString& format, double value, bool whole)
{
    // The first "%[0].<decimals>f" gives way to the exact text; "%%" stays a
    // per-cent sign.
    for (size_t at = format.find('%'); at != wxString::npos; at = format.find('%', at + 2))
    {
        size_t pos = at + 1;
        if (pos < format.size() && format[pos] == '%')
            continue;
        if (pos < format.size() && format[pos] == '0')
            ++pos;
        if (pos >= format.size() || format[pos] != '.')
            continue;
        const size_t digits = ++pos;
        while (pos < format.size() && wxIsdigit(format[pos]))
            ++pos;
        if (pos == digits || pos >= format.size() || format[pos] != 'f')
            continue;
        long decimals = 0;
        if (!whole)
            format.Mid(digits, pos - digits).ToLong(&decimals);
        wxString filled = format.Left(at) + wxT("%s") + format.Mid(pos + 1);
        return wxString::Format(filled, wxString(ExactDecimalText(value, static_cast<int>(decimals))));
    }
    return format;
}

wxString PresetRealText(double value)
{
    if (value < 0)
        return wxString();
    // As held, so that OK with no change gives the same value back.
    return wxString(ExactDecimalText(value, 2));
}

wxString PresetIntText(double value)
{
    if (value < 0)
        return wxString();
    // As held: a model file may hold 1.5, 2147483648 or inf where a whole
    // number belongs, and the field must not show another number.
    return wxString(ExactDecimalText(value, 0));
}

EntryResult ApplyRealEntry(IModel_CAT& model, int32_t numericId, double current,
                           const wxString& text, const wxString& errorText)
{
    double number = 0;
    // The whole text must be a number; "inf"/"nan" are refused as well, a
    // parameter holding them would poison every later computation. The
    // preset is written with a point whatever the locale.
    const wxString trimmed = text.Strip(wxString::both);
    if (!(trimmed.ToCDouble(&number) || trimmed.ToDouble(&number)) || !std::isfinite(number))
    {
        ReportEntryError(errorText);
        return EntryResult::Rejected;
    }
    const std::wstring problem = NumericEntryProblem(numericId, number);
    if (!problem.empty())
    {
        ReportEntryError(EntryErrorText(errorText, problem));
        return EntryResult::Rejected;
    }
    if (number == current)
        return EntryResult::Unchanged;
    model.set_Numeric(numericId, number);
    return EntryResult::Written;
}

EntryResult ApplyIntEntry(IModel_CAT& model, int32_t numericId, double current,
                          const wxString& text, const wxString& errorText)
{
    // The value held, given back as shown, stays as it is: a model file may
    // hold one the dialog would not take, and the check says so at Run.
    const wxString shown = PresetIntText(current);
    if (!shown.empty() && text.Strip(wxString::both) == shown)
        return EntryResult::Unchanged;
    long number = 0;
    if (!text.ToLong(&number, 10) || number < INT32_MIN || number > INT32_MAX)
    {
        ReportEntryError(errorText);
        return EntryResult::Rejected;
    }
    const std::wstring problem = NumericEntryProblem(numericId, static_cast<double>(number));
    if (!problem.empty())
    {
        ReportEntryError(EntryErrorText(errorText, problem));
        return EntryResult::Rejected;
    }
    if (number == current)
        return EntryResult::Unchanged;
    model.set_NumericInt(numericId, static_cast<int32_t>(number));
    return EntryResult::Written;
}

bool ApplyBackgroundProportion(IModel_CAT& model, const wxString& text)
{
    const double current = model.get_Numeric(NUMERIC_BGND_PART_EDGE_VAL);
    double number = 0;
    const wxString trimmed = text.Strip(wxString::both);
    if (!(trimmed.ToCDouble(&number) || trimmed.ToDouble(&number)) || !std::isfinite(number))
    {
        ReportEntryError(BACKGROUND_PROPORTION_ERROR);
        return false;
    }
    // The share held, given back unchanged, stays as it is: a model file may
    // hold one the dialog would not take, and the check says so at Run.
    const std::wstring problem =
        number == current ? std::wstring() : NumericEntryProblem(NUMERIC_BGND_PART_EDGE_VAL, number);
    if (!problem.empty())
    {
        ReportEntryError(EntryErrorText(BACKGROUND_PROPORTION_ERROR, problem));
        return false;
    }
    model.set_Numeric(NUMERIC_BGND_PART_EDGE_VAL, number);
    return true;
}

wxString BackgroundEdgeLine(double percent)
{
    if (percent == 0)
        return wxT("Do not count any background / boundary interface as edge.");
    if (percent == 100)
        return wxT("Count all background / boundary interface as edge.");
    // The share as held: 50.5 is not shown as 50.
    return HeldValueLine(wxT("Count only %.0f%% background / boundary interface as edge."), percent);
}

namespace
{
void DefaultEntryErrorReporter(const wxString& text)
{
    ShowMessageBox(text.ToStdWstring(), std::wstring(), wxOK | wxCENTRE);
}

EntryErrorReporter& CurrentReporter()
{
    static EntryErrorReporter reporter = DefaultEntryErrorReporter;
    return reporter;
}
} // namespace

EntryErrorReporter SetEntryErrorReporter(EntryErrorReporter reporter)
{
    EntryErrorReporter previous = std::move(CurrentReporter());
    CurrentReporter() = reporter ? std::move(reporter) : EntryErrorReporter(DefaultEntryErrorReporter);
    return previous;
}

void ReportEntryError(const wxString& text)
{
    CurrentReporter()(text);
}

wxString EntryErrorText(const wxString& errorText, const std::wstring& problem)
{
    return problem.empty() ? errorText : errorText + wxT("\n") + wxString(problem);
}

} // namespace vlm
