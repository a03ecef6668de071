// The kernel-form rows of the cell-level pages.

#include "pnl_cellkernel.h"

#include <wx/intl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace vlm
{

void AddCellKernelRows(wxWindow* page, wxFlexGridSizer* grid, const CellKernelRow* rows, size_t count)
{
    // Rows are added in array order with three cells each, so the caller's grid needs three
    // columns to keep each row on one line.
    for (size_t i = 0; i < count; ++i)
    {
        const CellKernelRow& row = rows[i];
        // Only the first button gets wxRB_GROUP, which ends any earlier group on the page, and
        // only the first starts selected.
        const bool first = i == 0;
        *row.radio = new wxRadioButton(page, row.radio_id, wxGetTranslation(row.caption), wxDefaultPosition,
                                       wxDefaultSize, first ? wxRB_GROUP : 0, wxDefaultValidator, row.radio_name);
        (*row.radio)->SetValue(first);
        grid->Add(*row.radio, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        *row.text = new wxTextCtrl(page, row.text_id, wxEmptyString, wxDefaultPosition, wxSize(50, -1), 0,
                                   wxDefaultValidator, row.text_name);
        (*row.text)->SetToolTip(_("meters"));
        grid->Add(*row.text, 1, wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL | wxALL, 5);
        // The caption uses the shared wxID_STATIC id and is not stored anywhere, so the page binds
        // nothing to it.
        wxStaticText* size_text = new wxStaticText(page, wxID_STATIC, wxGetTranslation(row.size_caption),
                                                   wxDefaultPosition, wxDefaultSize, 0, wxT("wxID_STATIC"));
        grid->Add(size_text, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    }
}

} // namespace vlm
