// Generated-style layout of the "Input layers" page.

#include "pnl_inputlayers_base.h"
#include "labelwrapper.h"

#include <wx/intl.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

// Pairs with wxDECLARE_DYNAMIC_CLASS so wx can create the panel by class name through the default
// constructor.
wxIMPLEMENT_DYNAMIC_CLASS(CPNL_InputsCategoricalBASE, wxPanel);

using Base = CPNL_InputsCategoricalBASE;

// clang-format off
wxBEGIN_EVENT_TABLE(CPNL_InputsCategoricalBASE, wxPanel)
    EVT_LIST_ITEM_SELECTED(Base::ID_LIST_INPUTS, Base::OnInputSelected)
    EVT_BUTTON(Base::ID_BTN_ADD_INPUT, Base::OnAddInput)
    EVT_BUTTON(Base::ID_BTN_EDIT_INPUT, Base::OnEditInput)
    EVT_BUTTON(Base::ID_BTN_REMOVE_INPUT, Base::OnRemoveInput)
    EVT_BUTTON(Base::ID_BTN_REMOVE_ALL_INPUT, Base::OnRemoveAllInputs)
    EVT_BUTTON(Base::ID_BTN_BATCH_SAVE, Base::OnBatchSave)
    EVT_BUTTON(Base::ID_BTN_BATCH_LOAD, Base::OnBatchLoad)
    EVT_FILEPICKER_CHANGED(Base::ID_PICK_FILE_CLASS_DESCRIPTORS, Base::OnPickClassDescriptors)
    EVT_BUTTON(Base::ID_BTN_CLEAR_CLASS_DESCRIPTORS_TABLE, Base::OnClearClassDescriptors)
    EVT_FILEPICKER_CHANGED(Base::ID_PICK_FILE_EDGE_DEPTH, Base::OnPickEdgeDepth)
    EVT_BUTTON(Base::ID_BTN_CLEAR_EDGE_DEPTH_TABLE, Base::OnClearEdgeDepth)
    EVT_CHECKBOX(Base::ID_CHK_USE_FIXED_DEPTH_VALUE, Base::OnUseFixedDepthValue)
    EVT_BUTTON(Base::ID_BTN_FIXED_EDGE_DEPTH_CHANGE, Base::OnFixedEdgeDepthChange)
    EVT_FILEPICKER_CHANGED(Base::ID_PICK_FILE_EDGE_CONTRAST, Base::OnPickEdgeContrast)
    EVT_BUTTON(Base::ID_BTN_CLEAR_EDGE_CONTRAST_TABLE, Base::OnClearEdgeContrast)
    EVT_FILEPICKER_CHANGED(Base::ID_PICK_FILE_SIMILARITY, Base::OnPickSimilarity)
    EVT_BUTTON(Base::ID_BTN_CLEAR_SIMILARITY_TABLE, Base::OnClearSimilarity)
wxEND_EVENT_TABLE()
// clang-format on

namespace
{
// Short names for the sizer flags used by every Add below. BORDER gives each control the same
// 5-pixel margin.
constexpr int E = wxEXPAND;
constexpr int A = wxALL;
constexpr int CV = wxALIGN_CENTER_VERTICAL;
constexpr int CH = wxALIGN_CENTER_HORIZONTAL;
constexpr int BORDER = 5;

// Every caption gets this one name, so captions cannot be told apart by a lookup by name.
const wxString STATIC_NAME = wxT("wxID_STATIC");

wxStaticText* AddCaption(wxWindow* parent, wxSizer* sizer, const wxString& caption, int flags)
{
    // Captions use wxID_STATIC because no event table entry refers to them.
    auto* text = new wxStaticText(parent, wxID_STATIC, caption);
    text->SetName(STATIC_NAME);
    sizer->Add(text, 0, flags, BORDER);
    return text;
}

// One property row: caption, colon, value text.
wxStaticText* AddPropertyRow(wxWindow* parent, wxSizer* grid, const wxString& caption, int value_id,
                             const char* value_name)
{
    // Each call adds three cells: caption, colon, value. In a three-column grid, one call
    // therefore fills exactly one row.
    AddCaption(parent, grid, caption, CV | A);
    AddCaption(parent, grid, _(":"), CH | CV | A);
    // The value starts as "- - -". It is the only cell given E, so it stretches across the grid's
    // growable value column.
    auto* value = new wxStaticText(parent, value_id, _("- - -"));
    value->SetName(value_name);
    grid->Add(value, 0, E | CV | A, BORDER);
    return value;
}

wxButton* AddBatchButton(wxWindow* parent, wxSizer* sizer, int id, const wxString& caption, const char* name)
{
    auto* button = new wxButton(parent, id, caption);
    button->SetName(name);
    // E makes each button fill its grid cell, so the two buttons in a row share the width equally.
    sizer->Add(button, 0, E | A, BORDER);
    return button;
}

wxFilePickerCtrl* AddTablePicker(wxWindow* parent, wxSizer* grid, int id, const wxString& wildcard,
                                 const char* name)
{
    // wxFLP_OPEN with wxFLP_FILE_MUST_EXIST makes the browse dialog accept only existing files to
    // open. wxFLP_USE_TEXTCTRL shows the path in a text field beside the button.
    auto* picker = new wxFilePickerCtrl(parent, id, wxEmptyString, wxEmptyString, wildcard, wxDefaultPosition,
                                        wxDefaultSize,
                                        wxFLP_OPEN | wxFLP_FILE_MUST_EXIST | wxFLP_USE_TEXTCTRL);
    picker->SetName(name);
    grid->Add(picker, 0, E | CV | A, BORDER);
    return picker;
}

wxButton* AddClearButton(wxWindow* parent, wxSizer* grid, int id, const char* name)
{
    // wxBU_EXACTFIT shrinks the button to fit its "X" instead of using the default button width.
    auto* button = new wxButton(parent, id, _("X"), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    button->SetName(name);
    grid->Add(button, 0, CH | CV | A, BORDER);
    return button;
}
}  // namespace

CPNL_InputsCategoricalBASE::CPNL_InputsCategoricalBASE()
{
    // Only nulls the pointers; the child windows come from Create.
    Init();
}

CPNL_InputsCategoricalBASE::~CPNL_InputsCategoricalBASE() = default;

bool CPNL_InputsCategoricalBASE::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                        long style)
{
    // If the panel window cannot be created, false is returned before any control is made, and
    // every pointer stays null.
    if (!wxPanel::Create(parent, id, pos, size, style))
        return false;
    // Controls need this panel's window as their parent, so they are built only after it exists.
    CreateControls();
    SetName(wxT("ID_CPNL_INPUTS"));
    Centre(wxBOTH);
    return true;
}

void CPNL_InputsCategoricalBASE::Init()
{
    m_lstInputs = nullptr;
    m_txtFileName = nullptr;
    m_txtFileType = nullptr;
    m_txtRowCount = nullptr;
    m_txtColCount = nullptr;
    m_txtCellSize = nullptr;
    m_txtBackground = nullptr;
    m_txtBand = nullptr;
    m_txtNoData = nullptr;
    m_btnAddInput = nullptr;
    m_btnEditInput = nullptr;
    m_btnRemoveInput = nullptr;
    m_btnRemoveAllInputs = nullptr;
    m_btnBatchSave = nullptr;
    m_btnBatchLoad = nullptr;
    m_pickClassDescriptors = nullptr;
    m_btnClearClassDescriptors = nullptr;
    m_pickEdgeDepth = nullptr;
    m_btnClearEdgeDepth = nullptr;
    m_chkUseFixedDepth = nullptr;
    m_txtFixedDepth = nullptr;
    m_btnFixedDepthChange = nullptr;
    m_pickEdgeContrast = nullptr;
    m_btnClearEdgeContrast = nullptr;
    m_pickSimilarity = nullptr;
    m_btnClearSimilarity = nullptr;
}

void CPNL_InputsCategoricalBASE::CreateControls()
{
    SetName(wxT("ID_CPNL_INPUTS"));
    const wxString wildcard_descriptors = _("Velmora class descriptor tables (*.vds)|*.vds|All files (*.*)|*.*");
    const wxString wildcard_tables = _("Velmora data tables (*.vtb)|*.vtb|All files (*.*)|*.*");

    // s1 holds only the scrolled window, which gets proportion 1 and E so it takes the panel's
    // whole area.
    auto* s1 = new wxBoxSizer(wxHORIZONTAL);
    SetSizer(s1);

    auto* sw = new wxScrolledWindow(this, ID_SCROLLEDWINDOW2, wxDefaultPosition, wxDefaultSize,
                                    wxNO_BORDER | wxHSCROLL | wxVSCROLL);
    sw->SetName(wxT("ID_SCROLLEDWINDOW2"));
    s1->Add(sw, 1, E | A, BORDER);
    // A wheel notch moves a few lines, not a few pixels.
    sw->SetScrollRate(20, 20);

    // s2 stacks the two group boxes: Batch management above Common tables.
    auto* s2 = new wxBoxSizer(wxVERTICAL);
    sw->SetSizer(s2);

    // ---- Batch management ----
    auto* s3 = new wxStaticBoxSizer(new wxStaticBox(sw, wxID_ANY, _("Batch management")), wxVERTICAL);
    s2->Add(s3, 0, E | A, BORDER);
    // The list has the whole width of the page to itself, whatever the
    // properties of the selected layer need: the layers' names stay whole.
    auto* s4 = new wxBoxSizer(wxVERTICAL);
    s3->Add(s4, 0, E | A, BORDER);
    // wxLC_SINGLE_SEL allows one selected layer at a time. wxSize(-1, 200) fixes the height at 200
    // pixels and leaves the width to the sizer.
    m_lstInputs = new wxListCtrl(sw, ID_LIST_INPUTS, wxDefaultPosition, wxSize(-1, 200),
                                 wxLC_REPORT | wxLC_ALIGN_LEFT | wxLC_SINGLE_SEL);
    m_lstInputs->SetName(wxT("ID_LIST_INPUTS"));
    // Long folders scroll inside the list instead of widening the page.
    m_lstInputs->SetMinSize(wxSize(100, 200));
    s4->Add(m_lstInputs, 0, E | A, BORDER);

    auto* s5 = new wxBoxSizer(wxVERTICAL);
    s4->Add(s5, 0, E | A, BORDER);
    // Zero rows means the grid adds a row for every three cells. Column 2, the values, takes any
    // spare width.
    auto* s6 = new wxFlexGridSizer(0, 3, 0, 0);
    s6->AddGrowableCol(2);
    s5->Add(s6, 1, E | A, BORDER);
    // The layer the buttons act on, by the name the list shows.
    m_txtFileName = AddPropertyRow(sw, s6, _("File"), wxID_FILE_NAME, "wxID_FILE_NAME");
    m_txtFileType = AddPropertyRow(sw, s6, _("File type"), wxID_FILE_TYPE_NAME, "wxID_FILE_TYPE_NAME");
    m_txtRowCount = AddPropertyRow(sw, s6, _("Row count"), wxID_FILE_ROW_COUNT, "wxID_FILE_ROW_COUNT");
    m_txtColCount = AddPropertyRow(sw, s6, _("Column count"), wxID_FILE_COL_COUNT, "wxID_FILE_COL_COUNT");
    m_txtCellSize = AddPropertyRow(sw, s6, _("Cell size"), wxID_FILE_CELL_SIZE, "wxID_FILE_CELL_SIZE");
    m_txtBackground = AddPropertyRow(sw, s6, _("Background value"), wxID_FILE_BACKGROUND_VALUE,
                                     "wxID_FILE_BACKGROUND_VALUE");
    m_txtBand = AddPropertyRow(sw, s6, _("Band"), wxID_BAND_ID, "wxID_BAND_ID");
    m_txtNoData = AddPropertyRow(sw, s6, _("No data value"), wxID_NO_DATA_VALUE, "wxID_NO_DATA_VALUE");

    // Two buttons a row, under the properties.
    auto* s7 = new wxGridSizer(0, 2, 0, 0);
    // Six buttons fill three rows: Add and Edit, Remove and Remove all, Export and Import.
    s5->Add(s7, 0, E | A, BORDER);
    m_btnAddInput = AddBatchButton(sw, s7, ID_BTN_ADD_INPUT, _("Add layer..."), "ID_BTN_ADD_INPUT");
    m_btnEditInput = AddBatchButton(sw, s7, ID_BTN_EDIT_INPUT, _("Edit layer info..."), "ID_BTN_EDIT_INPUT");
    m_btnRemoveInput = AddBatchButton(sw, s7, ID_BTN_REMOVE_INPUT, _("Remove layer"), "ID_BTN_REMOVE_INPUT");
    m_btnRemoveAllInputs =
        AddBatchButton(sw, s7, ID_BTN_REMOVE_ALL_INPUT, _("Remove all layers"), "ID_BTN_REMOVE_ALL_INPUT");
    m_btnBatchSave = AddBatchButton(sw, s7, ID_BTN_BATCH_SAVE, _("Export batch"), "ID_BTN_BATCH_SAVE");
    m_btnBatchLoad = AddBatchButton(sw, s7, ID_BTN_BATCH_LOAD, _("Import batch"), "ID_BTN_BATCH_LOAD");

    // ---- Common tables ----
    auto* s8 = new wxStaticBoxSizer(new wxStaticBox(sw, wxID_ANY, _("Common tables")), wxVERTICAL);
    s2->Add(s8, 0, E | A, BORDER);
    // Each table takes one row of caption, picker and clear button. Columns 1 and 2 are growable,
    // so the picker and the button column share the spare width.
    auto* s9 = new wxFlexGridSizer(0, 3, 0, 0);
    s9->AddGrowableCol(1, 0);
    s9->AddGrowableCol(2, 0);
    s8->Add(s9, 1, E | A, BORDER);

    AddCaption(sw, s9, _("Class descriptors"), CV | A);
    m_pickClassDescriptors =
        AddTablePicker(sw, s9, ID_PICK_FILE_CLASS_DESCRIPTORS, wildcard_descriptors, "ID_PICK_FILE_CLASS_DESCRIPTORS");
    m_btnClearClassDescriptors =
        AddClearButton(sw, s9, ID_BTN_CLEAR_CLASS_DESCRIPTORS_TABLE, "ID_BTN_CLEAR_CLASS_DESCRIPTORS_TABLE");

    AddCaption(sw, s9, _("Edge depth"), CV | A);
    m_pickEdgeDepth = AddTablePicker(sw, s9, ID_PICK_FILE_EDGE_DEPTH, wildcard_tables, "ID_PICK_FILE_EDGE_DEPTH");
    m_btnClearEdgeDepth = AddClearButton(sw, s9, ID_BTN_CLEAR_EDGE_DEPTH_TABLE, "ID_BTN_CLEAR_EDGE_DEPTH_TABLE");

    // The fixed-depth row has no caption and no clear button. These 5 by 5 spacers fill columns 0
    // and 2 so the grid keeps three cells per row and "Edge contrast" still starts in column 0.
    // Without either spacer, every later cell would shift by one column.
    s9->Add(5, 5, 0, CH | CV | A, BORDER);
    auto* s10 = new wxBoxSizer(wxHORIZONTAL);
    s9->Add(s10, 0, CV | A, BORDER);
    m_chkUseFixedDepth = new wxCheckBox(sw, ID_CHK_USE_FIXED_DEPTH_VALUE, _("Use fixed depth"));
    // Starts unchecked, so a fixed depth is off by default.
    m_chkUseFixedDepth->SetValue(false);
    m_chkUseFixedDepth->SetName(wxT("ID_CHK_USE_FIXED_DEPTH_VALUE"));
    s10->Add(m_chkUseFixedDepth, 0, CV | A, BORDER);
    // Read-only, so only code can change the shown depth. The "..." button beside it is routed to
    // OnFixedEdgeDepthChange.
    m_txtFixedDepth = new wxTextCtrl(sw, ID_TXT_FIXED_DEPTH_VALUE, wxEmptyString, wxDefaultPosition, wxSize(60, -1),
                                     wxTE_READONLY);
    m_txtFixedDepth->SetName(wxT("ID_TXT_FIXED_DEPTH_VALUE"));
    s10->Add(m_txtFixedDepth, 0, CV | A, BORDER);
    m_btnFixedDepthChange = new wxButton(sw, ID_BTN_FIXED_EDGE_DEPTH_CHANGE, _("..."), wxDefaultPosition,
                                         wxDefaultSize, wxBU_EXACTFIT);
    m_btnFixedDepthChange->SetName(wxT("ID_BTN_FIXED_EDGE_DEPTH_CHANGE"));
    s10->Add(m_btnFixedDepthChange, 0, CV | A, BORDER);
    s9->Add(5, 5, 0, CH | CV | A, BORDER);

    AddCaption(sw, s9, _("Edge contrast"), CV | A);
    m_pickEdgeContrast =
        AddTablePicker(sw, s9, ID_PICK_FILE_EDGE_CONTRAST, wildcard_tables, "ID_PICK_FILE_EDGE_CONTRAST");
    m_btnClearEdgeContrast =
        AddClearButton(sw, s9, ID_BTN_CLEAR_EDGE_CONTRAST_TABLE, "ID_BTN_CLEAR_EDGE_CONTRAST_TABLE");

    AddCaption(sw, s9, _("Similarity"), CV | A);
    m_pickSimilarity = AddTablePicker(sw, s9, ID_PICK_FILE_SIMILARITY, wildcard_tables, "ID_PICK_FILE_SIMILARITY");
    m_btnClearSimilarity = AddClearButton(sw, s9, ID_BTN_CLEAR_SIMILARITY_TABLE, "ID_BTN_CLEAR_SIMILARITY_TABLE");

    // 380 by 600 pixels is the smallest size the scrolled pane asks of its parent.
    sw->SetMinSize(wxSize(380, 600));
    // The toolkit sizes the page once before the sizers lay it out; at the
    // default 20 x 20 pixels its scroll bars have no room and it complains.
    sw->SetSize(sw->GetMinSize());
    // Long layer properties wrap to the pane instead of being cut.
    vlm::CLabelWrapper::Attach(sw);
}

// ---- default handlers: skip the event ----
void Base::OnInputSelected(wxListEvent& event) { event.Skip(); }
// Create here sets no wxWS_EX_BLOCK_EVENTS, unlike on the metric pages. A command event these
// bodies skip can therefore go on to the panel's parent windows.
void Base::OnAddInput(wxCommandEvent& event) { event.Skip(); }
void Base::OnEditInput(wxCommandEvent& event) { event.Skip(); }
void Base::OnRemoveInput(wxCommandEvent& event) { event.Skip(); }
void Base::OnRemoveAllInputs(wxCommandEvent& event) { event.Skip(); }
void Base::OnBatchSave(wxCommandEvent& event) { event.Skip(); }
void Base::OnBatchLoad(wxCommandEvent& event) { event.Skip(); }
void Base::OnPickClassDescriptors(wxFileDirPickerEvent& event) { event.Skip(); }
void Base::OnClearClassDescriptors(wxCommandEvent& event) { event.Skip(); }
void Base::OnPickEdgeDepth(wxFileDirPickerEvent& event) { event.Skip(); }
void Base::OnClearEdgeDepth(wxCommandEvent& event) { event.Skip(); }
void Base::OnUseFixedDepthValue(wxCommandEvent& event) { event.Skip(); }
void Base::OnFixedEdgeDepthChange(wxCommandEvent& event) { event.Skip(); }
void Base::OnPickEdgeContrast(wxFileDirPickerEvent& event) { event.Skip(); }
void Base::OnClearEdgeContrast(wxCommandEvent& event) { event.Skip(); }
void Base::OnPickSimilarity(wxFileDirPickerEvent& event) { event.Skip(); }
void Base::OnClearSimilarity(wxCommandEvent& event) { event.Skip(); }
