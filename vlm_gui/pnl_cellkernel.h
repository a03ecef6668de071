#pragma once
// The kernel-form rows the two cell-level pages share: a radio button per
// form, its size field (metres) and the size's caption.

#include <cstddef>

#include <wx/defs.h>

class wxFlexGridSizer;
class wxRadioButton;
class wxTextCtrl;
class wxWindow;

namespace vlm
{

struct CellKernelRow
{
    wxRadioButton** radio;
    wxWindowID radio_id;
    const wxChar* radio_name;
    const wxChar* caption;   // translated when shown
    wxTextCtrl** text;
    wxWindowID text_id;
    const wxChar* text_name;
    const wxChar* size_caption;  // translated when shown
};

// Adds the rows to a three-column grid, all controls children of page; the
// first radio button starts the group and is selected, the fields are empty.
void AddCellKernelRows(wxWindow* page, wxFlexGridSizer* grid, const CellKernelRow* rows, size_t count);

} // namespace vlm
