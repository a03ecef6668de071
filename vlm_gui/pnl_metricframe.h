#pragma once
// What every metric selection page has in common.
//
// A page is a generated layout class (forms/pnl_*_base.h, CPNL_<Level><Group>BASE,
// a wxPanel) and a hand-written page class vlm::CPNL_<Level><Group> deriving
// from it and from vlm::IUpdateableWND. The helpers below carry the shared
// behaviour, so each page only states its controls and its box-to-metric map:
//
//  - layout: BuildPageSkeleton (panel sizer, scrolled window, vertical page
//    sizer), AddSelectionRow (the three selection buttons), AddMetricCheckBox,
//    AddLabel, LayOutMetricTable (a table of boxes folded to the page's
//    width) and FinishPageSkeleton (FitInside or minimum size);
//  - selection: CommitMetricBoxes / ShowMetricBoxes (model <-> boxes, in the
//    order of the page's map), ApplySelection (Select all / De-select all /
//    Invert selection on the boxes only);
//  - parameters: RunChangeValueFlow (one number through CDLG_ChangeValue),
//    RunBackgroundProportionFlow (numeric 30000 through
//    CDLG_BackgroundProportion). The part after the dialog's OK is exposed
//    on its own (ApplyRealEntry / ApplyIntEntry / ApplyBackgroundProportion)
//    so it can be driven without a modal loop.
//
// Each page then does, in its handlers:
//   OnMetricChecked:   wxASSERT(m_Model); CommitToModel();
//   OnSelectAll etc.:  ApplySelection(MetricMap(), ...); OnMetricChecked(event);
//   CommitToModel:     CommitMetricBoxes(*m_Model, MetricMap());
//   UpdateFromModel:   [m_Root = root;] hint 0 -> ShowMetricBoxes + lines.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/string.h>

#include "updateablewnd.h"

// The program-defined "update from model" event type, obtained from the
// toolkit's counter of new event types at start-up (defined in
// pnl_metricframe.cpp; the categorical view binds it too).
extern int wxEVT_UPDATE_FROM_MODEL;

namespace vlm
{
class IModel_CAT;

// Numeric parameters the pages show and change.
constexpr int32_t NUMERIC_BGND_PART_EDGE_VAL = 30000;   // clBGND_PART_EDGE_VAL
constexpr int32_t NUMERIC_SEARCH_RADIUS = 30003;        // pclSEARCH_RADIUS
constexpr int32_t NUMERIC_THRESHOLD_DISTANCE = 30006;   // clTHRESHOLD_DISTANCE
constexpr int32_t NUMERIC_MAX_CLASS_NUMBER = 30009;     // lMAX_CLASS_NUMBER

// One metric check box and the metric it stands for.
struct MetricBox
{
    wxCheckBox* box;
    int32_t metric_id;
};
// A page's box-to-metric map, in the page's own write/read order.
using MetricMap = std::vector<MetricBox>;

// ---------------------------------------------------------------- selection

// Writes every box of the map into the model (TrySetMetricSelected, in map
// order); status codes are not examined. Null boxes are skipped.
void CommitMetricBoxes(IModel_CAT& model, const MetricMap& map);
// Sets every box from the model (TryGetMetricSelected, in map order) without
// raising check-box events.
void ShowMetricBoxes(IModel_CAT& model, const MetricMap& map);

enum class SelectionAction
{
    SelectAll,
    DeselectAll,
    Invert
};
// Sets the boxes only (no events, no model access).
void ApplySelection(const MetricMap& map, SelectionAction action);

// ------------------------------------------------------------------- layout

// Steps 1-4 of CreateControls: names the panel, puts a horizontal panel sizer
// on it, creates the scrolled window (id, name, size in dialog units or
// wxDefaultSize, style wxHSCROLL|wxVSCROLL, added with proportion 1 and
// scrolledFlag, border 5, 1 pixel per scroll unit) and a vertical page sizer
// on the scrolled window. Returns the page sizer; *scrolled gets the window.
wxBoxSizer* BuildPageSkeleton(wxPanel* panel, const wxString& formName, wxWindowID scrolledId,
                              const wxString& scrolledName, const wxSize& scrolledSizeDU,
                              wxScrolledWindow** scrolled, int scrolledFlag = wxEXPAND);

// Step 5: the selection row (horizontal box sizer with wxALL|wxEXPAND, three
// buttons "Select all", "De-select all", "Invert selection" named
// ID_BTN_SELECT_ALL, ID_BTN_DESELECT_ALL, ID_BTN_INVERT_SELECTION).
void AddSelectionRow(wxWindow* parent, wxSizer* pageSizer, wxWindowID selectAllId,
                     wxWindowID deselectAllId, wxWindowID invertId);

// Ids of the selection buttons.
constexpr wxWindowID SELECTION_IDS_COMMON[3] = {10342, 10054, 10043};
constexpr wxWindowID SELECTION_IDS_AREA_EDGE[3] = {10134, 10135, 10136};

// Sizer flags as this toolkit version accepts them: alignment along a box
// sizer's own direction, and alignment together with wxEXPAND, are dropped
// (they have no effect and the toolkit's debug checks refuse them).
int FitSizerFlags(const wxSizer* sizer, int flag);
// sizer->Add with FitSizerFlags applied.
void AddItem(wxSizer* sizer, wxWindow* window, int proportion, int flag, int border = 5);
void AddItem(wxSizer* sizer, wxSizer* child, int proportion, int flag, int border = 5);
void AddSpacerItem(wxSizer* sizer, int width, int height, int proportion, int flag, int border = 5);

// A check box created, set unchecked, named, then added to sizer with
// (proportion, flag, border). caption is used as given (translate with _()).
// A null sizer only creates the box (for grid bag cells placed by the caller);
// the same holds for AddLabel, AddStyledLabel and AddButton.
wxCheckBox* AddMetricCheckBox(wxWindow* parent, wxSizer* sizer, wxWindowID id,
                              const wxString& caption, const wxString& name, int flag = wxALL,
                              int border = 5, int proportion = 0);

// A static text, named (a wxID_STATIC text is named "wxID_STATIC" when name
// is empty), added to sizer.
wxStaticText* AddLabel(wxWindow* parent, wxSizer* sizer, wxWindowID id, const wxString& caption,
                       const wxString& name, int flag = wxALL, int border = 5, int proportion = 0);

// The same with a window style (e.g. wxALIGN_RIGHT).
wxStaticText* AddStyledLabel(wxWindow* parent, wxSizer* sizer, wxWindowID id,
                             const wxString& caption, const wxString& name, long style,
                             int flag = wxALL, int border = 5, int proportion = 0);

// A button (e.g. the "..." of a parameter line, style wxBU_EXACTFIT),
// named, added to sizer.
wxButton* AddButton(wxWindow* parent, wxSizer* sizer, wxWindowID id, const wxString& caption,
                    const wxString& name, long style = 0, int flag = wxALL, int border = 5,
                    int proportion = 0);

// A table of metric boxes: a row per metric family, named by a check box or
// a text, a column per statistic, named by its heading, and a box in each
// cell (null where a family has no such statistic). Each family's name
// stands on a row of its own with its boxes under it; the columns stand side
// by side where the page is wide enough and fold into even lines where it is
// not, the headings folding the same way at the top. Group captions, when
// given, each head an equal group of columns, and a line holds whole groups.
// The controls must exist (created with a null sizer, children of the
// scrolled page); the table only places them, again whenever the page's
// width changes, and gives them the reading order for the tab key.
struct MetricTable
{
    std::vector<wxWindow*> names;
    std::vector<wxWindow*> headings;
    std::vector<std::vector<wxCheckBox*>> boxes;   // [row][column]
    std::vector<wxWindow*> groupCaptions;          // empty, or one per group of columns
};
// The table's grid, ready to be added to a sizer (pnl_metricframe_table.cpp).
wxSizer* LayOutMetricTable(const MetricTable& table);

// Step 7: scrolled->FitInside() (minSizeDU == wxDefaultSize), or the minimum
// size in dialog units converted to pixels.
void FinishPageSkeleton(wxScrolledWindow* scrolled, const wxSize& minSizeDU = wxDefaultSize);

// --------------------------------------------------------------- parameters

// Text a parameter dialog starts with, empty below 0: a real with two
// decimals, or more where the value needs them to read back exactly; a whole
// number as held (no decimals where it has none).
wxString PresetRealText(double value);
wxString PresetIntText(double value);

// A parameter line: unknownText below 0, otherwise knownFormat (one real
// "%0.2f" placeholder) filled with the value; 0 counts as known.
wxString RealParameterLine(double value, const wxString& unknownText, const wxString& knownFormat);

// Shows that line on a value line with a "..." button beside it (SetValueLine).
void ShowRealParameterLine(wxStaticText* label, double value, const wxString& unknownText,
                           const wxString& knownFormat);

// A format with one real placeholder ("%.2f", "%0.2f", "%.0f") filled with
// the value as held: the placeholder's decimals at least, more where the
// value has them, so that a label never shows a value the model does not hold.
// A parameter used as a whole number shows none ("250 meters").
wxString HeldValueLine(const wxString& format, double value, bool whole = false);

enum class EntryResult
{
    Cancelled,   // dialog not ended with OK
    Rejected,    // text is no number: error shown, nothing changed
    Unchanged,   // number equals the current value: nothing written
    Written      // model written; the caller refreshes
};

// What happens after OK in the change-value flow. current is the value read
// before the dialog opened. A text that is not wholly a (finite) number shows
// errorText through the entry error reporter.
EntryResult ApplyRealEntry(IModel_CAT& model, int32_t numericId, double current,
                           const wxString& text, const wxString& errorText);
EntryResult ApplyIntEntry(IModel_CAT& model, int32_t numericId, double current,
                          const wxString& text, const wxString& errorText);

// The whole change-value flow: CDLG_ChangeValue with parent, title, preset
// from the model, ShowModal, then Apply*Entry. integer selects the
// whole-number variant (base 10, the value as held preset). The caller does the refresh when the
// result is Written.
EntryResult RunChangeValueFlow(wxWindow* parent, IModel_CAT& model, int32_t numericId,
                               const wxString& title, const wxString& errorText, bool integer);

// The background / boundary edge proportion flow: CDLG_BackgroundProportion
// preset with the share held (numeric 30000); on OK the share chosen is
// taken as typed (written even when unchanged) or refused with the "Wrong
// entry" box and the check's reason. Returns true when written; the caller
// then refreshes through its root updater with hint 2.
bool RunBackgroundProportionFlow(wxWindow* parent, IModel_CAT& model);
bool ApplyBackgroundProportion(IModel_CAT& model, const wxString& text);
constexpr const wchar_t* BACKGROUND_PROPORTION_ERROR = L"Wrong entry for background / boundary edge proportion: please try again";

// The line of the area and edge pages that tells the share held.
wxString BackgroundEdgeLine(double percent);

// Message for an unparsable entry. By default a message box (default caption,
// OK, centred, no parent); tests install their own. Returns the previous one.
using EntryErrorReporter = std::function<void(const wxString&)>;
EntryErrorReporter SetEntryErrorReporter(EntryErrorReporter reporter);
void ReportEntryError(const wxString& text);

// The "Wrong entry" text of a dialog followed by why a number was refused
// (NumericEntryProblem), in the words the consistency check uses for the
// same value; only the text when the entry is no number.
wxString EntryErrorText(const wxString& errorText, const std::wstring& problem);

} // namespace vlm
