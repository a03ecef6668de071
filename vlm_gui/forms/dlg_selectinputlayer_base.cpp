// Layout of the select-input-layer dialog.

#include "dlg_selectinputlayer_base.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

// Lets the toolkit create the dialog by class name, which uses the default constructor and then
// Create.
wxIMPLEMENT_DYNAMIC_CLASS(CDLG_SelectInputLayerBASE, wxDialog);

// Selecting a list row, the "..." button and OK go to the virtual handlers below. Cancel has no
// entry, so the toolkit's default ends the modal dialog with wxID_CANCEL.
wxBEGIN_EVENT_TABLE(CDLG_SelectInputLayerBASE, wxDialog)
    EVT_INIT_DIALOG(CDLG_SelectInputLayerBASE::OnInitDialog)
    EVT_LIST_ITEM_SELECTED(CDLG_SelectInputLayerBASE::ID_LISTCTRL_DATA_TYPE,
                           CDLG_SelectInputLayerBASE::OnDataTypeSelected)
    EVT_BUTTON(CDLG_SelectInputLayerBASE::ID_BTN_SELECT_DATASET, CDLG_SelectInputLayerBASE::OnSelectDataset)
    EVT_BUTTON(wxID_OK, CDLG_SelectInputLayerBASE::OnOK)
wxEND_EVENT_TABLE()

CDLG_SelectInputLayerBASE::CDLG_SelectInputLayerBASE()
{
    Init();
}

CDLG_SelectInputLayerBASE::CDLG_SelectInputLayerBASE(wxWindow* parent, wxWindowID id, const wxString& caption,
                                                     const wxPoint& pos, const wxSize& size, long style)
{
    // Init runs first, so every control pointer is null if wxDialog::Create fails and
    // CreateControls is never reached.
    Init();
    Create(parent, id, caption, pos, size, style);
}

CDLG_SelectInputLayerBASE::~CDLG_SelectInputLayerBASE() {}

void CDLG_SelectInputLayerBASE::Init()
{
    m_DataTypeList = nullptr;
    m_DatasetBox = nullptr;
    m_DatasetName = nullptr;
    m_RowCount = nullptr;
    m_BackgroundValue = nullptr;
    m_ColCount = nullptr;
    m_CellSize = nullptr;
    m_Band = nullptr;
    m_NoDataValue = nullptr;
    m_OKButton = nullptr;
    m_CancelButton = nullptr;
}

bool CDLG_SelectInputLayerBASE::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                       const wxSize& size, long style)
{
    // Set before the window exists, so command events from the child controls stop at this dialog
    // and are not passed on to its parent.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    if (!wxDialog::Create(parent, id, caption, pos, size, style))
        return false;
    CreateControls();
    // Gives the dialog the size and minimum size its sizer asks for. Without a sizer, the size
    // passed to Create stays.
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    Centre();
    return true;
}

void CDLG_SelectInputLayerBASE::CreateControls()
{
    SetName(wxT("ID_TDLG_SELECTINPUTDATASET"));

    // The left column (the type list, proportion 1) takes all extra width. The right column keeps
    // its natural width.
    wxBoxSizer* s1 = new wxBoxSizer(wxHORIZONTAL);
    SetSizer(s1);

    wxStaticBox* typeBox = new wxStaticBox(this, wxID_ANY, _("Data type selection"));
    wxStaticBoxSizer* typeSizer = new wxStaticBoxSizer(typeBox, wxVERTICAL);
    s1->Add(typeSizer, 1, wxGROW | wxALL, 5);

    // Report mode with single selection, so at most one data type is chosen at a time. No columns
    // are added here.
    m_DataTypeList = new wxListCtrl(this, ID_LISTCTRL_DATA_TYPE, wxDefaultPosition, wxSize(200, 100),
                                    wxLC_REPORT | wxLC_SINGLE_SEL);
    m_DataTypeList->SetName(wxT("ID_LISTCTRL_DATA_TYPE"));
    typeSizer->Add(m_DataTypeList, 1, wxGROW | wxALL, 5);

    wxBoxSizer* right = new wxBoxSizer(wxVERTICAL);
    s1->Add(right, 0, wxLEFT | wxRIGHT, 5);

    m_DatasetBox = new wxStaticBox(this, wxID_ANY, _("Dataset selection"));
    wxStaticBoxSizer* dataSizer = new wxStaticBoxSizer(m_DatasetBox, wxVERTICAL);
    right->Add(dataSizer, 0, wxALL, 5);

    // Two rows by three columns, of which one row is filled: label, read-only name, "..." button.
    wxFlexGridSizer* nameGrid = new wxFlexGridSizer(2, 3, 0, 0);
    dataSizer->Add(nameGrid, 0, wxGROW, 5);

    wxStaticText* nameLabel = new wxStaticText(this, wxID_STATIC, _("Dataset name:"));
    nameLabel->SetName(wxT("wxID_STATIC"));
    nameGrid->Add(nameLabel, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    // Read-only, so the name changes only from code, such as a handler of the "..." button.
    m_DatasetName = new wxTextCtrl(this, ID_TXT_DATASET_NAME, wxEmptyString, wxDefaultPosition, wxSize(250, -1),
                                   wxTE_READONLY);
    m_DatasetName->SetName(wxT("ID_TXT_DATASET_NAME"));
    nameGrid->Add(m_DatasetName, 0, wxGROW | wxALIGN_CENTER_VERTICAL | wxALL, 5);

    wxButton* pick = new wxButton(this, ID_BTN_SELECT_DATASET, _("..."), wxDefaultPosition, wxDefaultSize,
                                  wxBU_EXACTFIT);
    pick->SetName(wxT("ID_BTN_SELECT_DATASET"));
    nameGrid->Add(pick, 0, wxALIGN_CENTER | wxALL, 5);

    wxStaticLine* line = new wxStaticLine(this, wxID_STATIC, wxDefaultPosition, wxDefaultSize, wxLI_VERTICAL);
    line->SetName(wxT("wxID_STATIC"));
    dataSizer->Add(line, 0, wxGROW | wxALL, 5);

    // Four columns with rows added as needed. Each label-and-field pair fills two cells, so the
    // pairs sit two to a row: row count beside background value, column count beside cell size,
    // band beside no-data value.
    wxFlexGridSizer* values = new wxFlexGridSizer(0, 4, 0, 0);
    dataSizer->Add(values, 1, wxGROW | wxALL, 5);

    const int labelFlags = wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL;
    const int fieldFlags = wxALIGN_CENTER_VERTICAL | wxALL;
    // Both helpers capture the flags and the grid by reference, so they are only valid while
    // CreateControls runs.
    auto addLabel = [&](wxWindowID id, const wxString& name, const wxString& caption) {
        wxStaticText* label = new wxStaticText(this, id, caption);
        label->SetName(name);
        values->Add(label, 0, labelFlags, 5);
    };
    // Returns the new field, so the caller can keep it in its member pointer. Labels are not kept.
    auto addField = [&](wxWindowID id, const wxString& name) {
        wxTextCtrl* field = new wxTextCtrl(this, id, wxEmptyString, wxDefaultPosition, wxSize(75, -1), 0);
        field->SetName(name);
        values->Add(field, 0, fieldFlags, 5);
        return field;
    };

    addLabel(ID_LBL_ROW_COUNT, wxT("ID_LBL_ROW_COUNT"), _("Row count (y) :"));
    m_RowCount = addField(ID_TXT_ROW_COUNT, wxT("ID_TXT_ROW_COUNT"));
    addLabel(ID_LBL_BACKGROUND_VALUE, wxT("ID_LBL_BACKGROUND_VALUE"), _("Background value :"));
    m_BackgroundValue = addField(ID_TEXTCTRL3, wxT("ID_TEXTCTRL3"));
    addLabel(ID_LBL_COL_COUNT, wxT("ID_LBL_COL_COUNT"), _("Column count (x) :"));
    m_ColCount = addField(ID_TEXTCTRL2, wxT("ID_TEXTCTRL2"));
    addLabel(ID_LBL_CELL_SIZE, wxT("ID_LBL_CELL_SIZE"), _("Cell size :"));
    m_CellSize = addField(ID_TEXTCTRL1, wxT("ID_TEXTCTRL1"));
    // ShowToolTips always returns true, so the tooltip is always set.
    if (ShowToolTips())
        m_CellSize->SetToolTip(_("Cell size in meters"));
    addLabel(wxID_STATIC, wxT("wxID_STATIC"), _("Band :"));
    // The band choice starts with the single entry "0" and nothing selected.
    wxArrayString bands;
    bands.Add(wxT("0"));
    m_Band = new wxChoice(this, ID_CHOICE, wxDefaultPosition, wxSize(75, -1), bands, 0);
    m_Band->SetName(wxT("ID_CHOICE"));
    values->Add(m_Band, 0, fieldFlags, 5);
    addLabel(wxID_STATIC, wxT("wxID_STATIC"), _("No data value :"));
    m_NoDataValue = addField(ID_TEXTCTRL, wxT("ID_TEXTCTRL"));

    // The buttons are added to the right column under the dataset box. Realize must follow the
    // last AddButton; it places OK and Cancel in the platform's order.
    wxStdDialogButtonSizer* buttons = new wxStdDialogButtonSizer;
    right->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    m_OKButton = new wxButton(this, wxID_OK, _("&OK"));
    m_OKButton->SetName(wxT("wxID_OK"));
    buttons->AddButton(m_OKButton);
    m_CancelButton = new wxButton(this, wxID_CANCEL, _("&Cancel"));
    m_CancelButton->SetName(wxT("wxID_CANCEL"));
    buttons->AddButton(m_CancelButton);
    buttons->Realize();
}

void CDLG_SelectInputLayerBASE::OnInitDialog(wxInitDialogEvent& event)
{
    // Skip lets the toolkit's own handling of the event still run, which includes moving values
    // from any validators into their controls.
    event.Skip();
}

void CDLG_SelectInputLayerBASE::OnDataTypeSelected(wxListEvent& event)
{
    // Only passes the event on, so a selection changes nothing here.
    event.Skip();
}

void CDLG_SelectInputLayerBASE::OnSelectDataset(wxCommandEvent&)
{
    wxMessageBox(wxEmptyString, wxMessageBoxCaptionStr, wxOK | wxCENTRE, this);
}

void CDLG_SelectInputLayerBASE::OnOK(wxCommandEvent&)
{
    wxMessageBox(_("You clicked OK!"), wxMessageBoxCaptionStr, wxOK | wxCENTRE, this);
}
