// Select-input-layer dialog: data type, file and the properties the file does
// not supply.

#include "dlg_selectinputlayer.h"

#include <wx/settings.h>
#include <wx/sizer.h>

#include <climits>
#include <memory>
#include <vector>

#include <boost/numeric/conversion/cast.hpp>
#include <wx/intl.h>
#include <wx/valtext.h>

#include "busyreading.h"
#include "raster_io/input_palette.h"
#include "raster_io/raster_format.h"
#include "vlm_core/decimaltext.h"
#include "vlm_core/inputfile.h"
#include "vlm_core/layer_geometry.h"
#include "vlm_core/layer_nodata.h"
#include "vlm_core/session.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_services.h"

namespace vlm
{

namespace
{
bool ParseInt(const wxString& text, int32_t& out)
{
    long value = 0;
    if (!text.Strip(wxString::both).ToLong(&value, 10))
        return false;
    if (value < INT32_MIN || value > INT32_MAX)
        return false;
    out = static_cast<int32_t>(value);
    return true;
}

// A full copy of a record (source file and band count included).
std::shared_ptr<ILayer_INFO<int32_t>> CopyRecord(const std::shared_ptr<ILayer_INFO<int32_t>>& source)
{
    std::shared_ptr<ILayer_INFO<int32_t>> copy = CopyLayerInfo(source, false);
    if (copy && source)
        copy->set_BandCount(source->get_BandCount());
    return copy;
}

bool ParseDouble(const wxString& text, double& out)
{
    const wxString trimmed = text.Strip(wxString::both);
    return trimmed.ToCDouble(&out) || trimmed.ToDouble(&out);
}

// A cell size as the field shows it: three decimals where they hold the
// whole value, else as many as it takes for the text to read back as the
// very value held (a map's 772.216705007334 m cells must not come back as
// 772.217).
wxString CellSizeText(double value)
{
    return wxString(ExactDecimalText(value, 3));
}

// The caption of a refusal of a map not in metres: where it is for a value
// the same cells in metres are refused for, the one the dialog gives that
// value's refusal.
const wchar_t* CaptionOf(LayerRefusalTopic about)
{
    switch (about)
    {
    case LayerRefusalTopic::background:
        return L"Wrong background value";
    case LayerRefusalTopic::nodata:
        return L"Wrong no-data value";
    case LayerRefusalTopic::reading:
        return L"Map cannot be read";
    case LayerRefusalTopic::landscape:
        return L"Map holds no landscape";
    case LayerRefusalTopic::units:
        break;
    }
    return L"Map not in metres";
}

// The user dialogue a driver asks for its input file once the dialog has
// asked for it: the file already chosen is the answer, and the driver's
// messages reach the user as they would.
class CChosenFileUI : public IUI
{
public:
    CChosenFileUI(std::shared_ptr<IUI> ui, std::wstring file) : m_UI(std::move(ui)), m_File(std::move(file)) {}
    std::wstring SelectDirectory(const std::wstring& message, const std::wstring& folder,
                                 const std::wstring& cancel) override
    {
        return m_UI ? m_UI->SelectDirectory(message, folder, cancel) : std::wstring();
    }
    std::wstring SelectFile(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&,
                            const std::wstring&, int32_t) override
    {
        return m_File;
    }
    void ShowMessage(const std::wstring& text, const std::wstring& caption, int32_t style) override
    {
        if (m_UI)
            m_UI->ShowMessage(text, caption, style);
    }

private:
    std::shared_ptr<IUI> m_UI;
    std::wstring m_File;
};
} // namespace

CDLG_SelectInputLayer::CDLG_SelectInputLayer(wxWindow* parent, std::shared_ptr<ILayer_INFO<int32_t>> record)
    : CDLG_SelectInputLayerBASE(parent, ID_TDLG_SELECTINPUTDATASET, _("Select input dataset"), wxDefaultPosition,
                                wxSize(400, 300),
                                wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL),
      m_LayerInfo(std::move(record))
{
    // OK follows the size fields as they are typed.
    for (wxTextCtrl* field : {m_RowCount, m_ColCount, m_CellSize})
        field->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
            event.Skip();
            UpdateControlStates();
        });
}

CDLG_SelectInputLayer::~CDLG_SelectInputLayer()
{
    m_LayerInfo.reset();
}

int CDLG_SelectInputLayer::GetSelectedEntry() const
{
    return m_Palette ? m_Palette->get_Selection() : -1;
}

void CDLG_SelectInputLayer::SetSelectedEntry(int entry)
{
    if (m_Palette)
        m_Palette->set_Selection(entry);
}

void CDLG_SelectInputLayer::OnInitDialog(wxInitDialogEvent& event)
{
    wxDialog::OnInitDialog(event);

    m_DataTypeList->ClearAll();
    m_DataTypeList->InsertColumn(0, _("Library"), wxLIST_FORMAT_LEFT, wxLIST_AUTOSIZE);
    m_DataTypeList->InsertColumn(1, _("Data type"), wxLIST_FORMAT_LEFT, wxLIST_AUTOSIZE);

    m_Session = get_Session();
    m_Palette.reset();
    if (m_Session && m_Session->get_IOServices())
        m_Palette = m_Session->get_IOServices()->get_InputPaletteINT32();

    SetSelectedEntry(-1);
    if (m_Palette)
    {
        for (int32_t i = m_Palette->get_IdxBegin(); i < m_Palette->get_Count(); ++i)
        {
            vlm_io::spInputPallette_ItemINT32 entry = m_Palette->get_Item(i);
            if (!entry || !entry->m_Driver)
                continue;
            const std::wstring caption = entry->m_Driver->get_Caption();
            const std::wstring library = entry->m_LayerInfo ? entry->m_LayerInfo->get_DriverLib() : std::wstring();
            const long item_idx = m_DataTypeList->InsertItem(i, wxString(library));
            wxASSERT_MSG(boost::numeric_cast<long>(i) == item_idx, "boost::numeric_cast<long>(i) == item_idx");
            if (item_idx < 0)
                continue;
            m_DataTypeList->SetItem(item_idx, 1, wxString(caption));
            if (m_LayerInfo && m_LayerInfo->get_DriverID() == entry->m_Driver->get_ID())
            {
                SetSelectedEntry(i);
                // The entry works on its own copy of the caller's record: what is
                // typed here reaches the caller only through the record handed
                // back after OK, never by changing the caller's record in place
                // (Cancel leaves it as it was, and later openings of this data
                // type cannot write into a layer of the caller's batch).
                entry->m_LayerInfo = CopyRecord(m_LayerInfo);
                TakeDeclaredNoData(*entry);
            }
            else
            {
                // Nothing typed for another layer carries over to this one.
                entry->m_LayerInfo = entry->m_Driver->NewLayerInfoINT32();
            }
            entry->m_Prompt = wfmt(L"Input a dataset of type %s [ %s ]", caption, library);
        }
    }
    m_DataTypeList->SetColumnWidth(0, wxLIST_AUTOSIZE);
    m_DataTypeList->SetColumnWidth(1, wxLIST_AUTOSIZE);
    // The list is as wide as its columns (the layout's 200 pixels cut the
    // data-type names), and the dialog grows with it.
    {
        const int columns = m_DataTypeList->GetColumnWidth(0) + m_DataTypeList->GetColumnWidth(1);
        const int margins = m_DataTypeList->GetSize().x - m_DataTypeList->GetClientSize().x +
                            wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, m_DataTypeList) + 8;
        const wxSize min = m_DataTypeList->GetMinSize();
        if (columns + margins > min.x)
        {
            m_DataTypeList->SetMinSize(wxSize(columns + margins, min.y));
            if (GetSizer())
                GetSizer()->SetSizeHints(this);
            Layout();
        }
    }

    m_RowCount->SetValidator(wxTextValidator(wxFILTER_NUMERIC));
    m_ColCount->SetValidator(wxTextValidator(wxFILTER_NUMERIC));
    m_BackgroundValue->SetValidator(wxTextValidator(wxFILTER_NUMERIC));
    // The census reads classes by their absolute values: a negative
    // background is that class too.
    m_BackgroundValue->SetToolTip(_("A negative background value is taken as its absolute value."));
    m_CellSize->SetValidator(wxTextValidator(wxFILTER_NUMERIC));

    // A layer of a map not in metres, as a model saved by an earlier release
    // may hold, is refused at OK with the no-data value the band declares or
    // the user types, as its pick is: its cells in degrees read as too small
    // for the size fields, and OK closed would leave it without a reason.
    const int s = GetSelectedEntry();
    if (vlm_io::spInputPallette_ItemINT32 entry = (s >= 0 && m_Palette) ? m_Palette->get_Item(s) : nullptr)
        if (entry->m_Driver && entry->m_LayerInfo && !entry->m_LayerInfo->get_NameExternal().empty() &&
            vlm_io::MapNotInMetres(*entry->m_Driver, entry->m_LayerInfo->get_NameExternal()))
            m_UnitsRefusedAtOK = s;

    ShowEntry(s);
    UpdateControlStates();
}

void CDLG_SelectInputLayer::ShowEntry(int k)
{
    if (k < 0 || !m_Palette)
    {
        const wxString minus_one = wxString::Format(wxT("%d"), -1);
        m_BackgroundValue->ChangeValue(minus_one);
        m_NoDataValue->ChangeValue(minus_one);
        m_RowCount->ChangeValue(minus_one);
        m_ColCount->ChangeValue(minus_one);
        m_CellSize->ChangeValue(CellSizeText(-1.0));
        m_DatasetName->ChangeValue(_("Select a file"));
        return;
    }
    vlm_io::spInputPallette_ItemINT32 entry = m_Palette->get_Item(k);
    if (!entry || !entry->m_LayerInfo)
        return;
    const ILayer_INFO<int32_t>& r = *entry->m_LayerInfo;
    m_BackgroundValue->ChangeValue(wxString::Format(wxT("%d"), r.get_BackgroundValue()));
    m_NoDataValue->ChangeValue(wxString::Format(wxT("%d"), r.get_NoDataValue()));
    m_RowCount->ChangeValue(wxString::Format(wxT("%d"), r.get_RowCount()));
    m_ColCount->ChangeValue(wxString::Format(wxT("%d"), r.get_ColCount()));
    m_CellSize->ChangeValue(CellSizeText(r.get_CellSize()));
    WidenToShow(m_CellSize);
    m_DatasetName->ChangeValue(wxString(r.get_NameExternal()));
    m_Band->Clear();
    for (int32_t b = 1; b <= r.get_BandCount(); ++b)
        m_Band->Append(wxString::Format(wxT("%d"), b));
    m_Band->SetSelection(r.get_Band() - 1 < static_cast<int32_t>(m_Band->GetCount()) ? r.get_Band() - 1
                                                                                      : wxNOT_FOUND);
}

void CDLG_SelectInputLayer::WidenToShow(wxTextCtrl* field)
{
    // A cell size is shown to the digit that makes it read back exactly: the
    // field grows to show every digit (a greyed field cannot be scrolled).
    const int wanted = field->GetSizeFromTextSize(field->GetTextExtent(field->GetValue())).x;
    const wxSize min = field->GetMinSize();
    if (wanted <= min.x)
        return;
    field->SetMinSize(wxSize(wanted, min.y));
    if (GetSizer())
    {
        // It grows, and never shrinks below the size the user gave it.
        const wxSize before = GetSize();
        GetSizer()->SetSizeHints(this);
        wxSize grown = GetSize();
        grown.IncTo(before);
        SetSize(grown);
    }
    Layout();
}

void CDLG_SelectInputLayer::StoreEntry(int k)
{
    if (k < 0 || !m_Palette)
        return;
    vlm_io::spInputPallette_ItemINT32 entry = m_Palette->get_Item(k);
    if (!entry || !entry->m_LayerInfo)
        return;
    ILayer_INFO<int32_t>& r = *entry->m_LayerInfo;
    // A value the file supplies stays as the file gave it: the field only
    // shows it, and its text is never read back into the record.
    const vlm_io::IIODrv* driver = entry->m_Driver.get();
    const auto typed = [driver](bool (vlm_io::IIODrv::*from_file)() const) {
        return !driver || !(driver->*from_file)();
    };
    int32_t value = 0;
    if (typed(&vlm_io::IIODrv::FileHasBackground) && ParseInt(m_BackgroundValue->GetValue(), value))
        r.set_BackgroundValue(BackgroundValueKept(value));
    if (typed(&vlm_io::IIODrv::FileHasNoData) && ParseInt(m_NoDataValue->GetValue(), value))
        r.set_NoDataValue(value);
    if (typed(&vlm_io::IIODrv::FileHasRowCount) && ParseInt(m_RowCount->GetValue(), value))
        r.set_RowCount(value);
    if (typed(&vlm_io::IIODrv::FileHasColumnCount) && ParseInt(m_ColCount->GetValue(), value))
        r.set_ColCount(value);
    // A typed cell size is kept to the last digit typed.
    double cell = 0.0;
    if (typed(&vlm_io::IIODrv::FileHasCellSize) && ParseDouble(m_CellSize->GetValue(), cell))
        r.set_CellSize(cell);
    r.set_NameExternal(m_DatasetName->GetValue().ToStdWstring());
    // A band the list does not hold (none chosen) leaves the record's own.
    if (m_Band->GetSelection() != wxNOT_FOUND)
        r.set_Band(m_Band->GetSelection() + 1);
    // A map whose own file could state a no-data value but states none takes
    // the one typed: without it 0 would be no-data, and a background of 0
    // is refused with advice to give one here.
    if (driver && driver->FileHasNoData() && NoDataIsTyped(k) && ParseInt(m_NoDataValue->GetValue(), value))
        r.set_NoDataValue(value);
}

void CDLG_SelectInputLayer::TakeDeclaredNoData(vlm_io::InputPallette_ItemINT32& entry)
{
    // A layer whose no-data value is not the one its band declares (a model
    // file may hold such a row) is shown with the band's: the field is closed
    // for such a map, and OK hands on the value the run takes.
    if (!entry.m_Driver || !entry.m_LayerInfo)
        return;
    const FileNoData said = AskFileNoData(*entry.m_Driver, *entry.m_LayerInfo);
    if (said.declared && *said.declared != entry.m_LayerInfo->get_NoDataValue())
        entry.m_LayerInfo->set_NoDataValue(*said.declared);
}

bool CDLG_SelectInputLayer::NoDataIsTyped(int k) const
{
    vlm_io::spInputPallette_ItemINT32 entry = (k >= 0 && m_Palette) ? m_Palette->get_Item(k) : nullptr;
    if (!entry || !entry->m_Driver || !entry->m_Driver->FileHasNoData())
        return true;
    // Until a file is chosen and read, there is nothing to declare one.
    if (!entry->m_LayerInfo)
        return false;
    const FileNoData said = AskFileNoData(*entry->m_Driver, *entry->m_LayerInfo);
    return said.read && !said.declared;
}

void CDLG_SelectInputLayer::UpdateControlStates()
{
    const int s = GetSelectedEntry();
    vlm_io::spInputPallette_ItemINT32 entry = (s >= 0 && m_Palette) ? m_Palette->get_Item(s) : nullptr;
    if (!entry || !entry->m_Driver)
    {
        m_OKButton->Enable(false);
        return;
    }
    const vlm_io::IIODrv& driver = *entry->m_Driver;
    m_BackgroundValue->Enable(!driver.FileHasBackground());
    m_NoDataValue->Enable(NoDataIsTyped(s));
    m_CellSize->Enable(!driver.FileHasCellSize());
    m_RowCount->Enable(!driver.FileHasRowCount());
    m_ColCount->Enable(!driver.FileHasColumnCount());
    m_Band->Enable(driver.HasBandSelection());
    m_OKButton->Enable(entry->m_LayerInfo && !entry->m_LayerInfo->get_NameExternal().empty() &&
                       (SizesAreValid() || m_UnitsRefusedAtOK == s));
}

bool CDLG_SelectInputLayer::SizesAreValid() const
{
    // What OK would store: the fields as typed (or as the file gave them).
    int32_t rows = 0, cols = 0;
    double cell = 0.0;
    return ParseInt(m_RowCount->GetValue(), rows) && ParseInt(m_ColCount->GetValue(), cols) &&
           ParseDouble(m_CellSize->GetValue(), cell) && IsValidLayerGeometry(rows, cols, cell);
}

std::wstring CDLG_SelectInputLayer::RefusalOf(int entry_index) const
{
    vlm_io::spInputPallette_ItemINT32 entry = m_Palette ? m_Palette->get_Item(entry_index) : nullptr;
    if (!entry || !entry->m_Driver || !entry->m_LayerInfo)
        return std::wstring();
    std::vector<vlm_io::spIODrv> candidates;
    for (int32_t i = m_Palette->get_IdxBegin(); i < m_Palette->get_Count(); ++i)
        if (vlm_io::spInputPallette_ItemINT32 other = m_Palette->get_Item(i))
            candidates.push_back(other->m_Driver);
    return vlm_io::FormatRefusalText(*entry->m_Driver, entry->m_LayerInfo->get_NameExternal(), candidates);
}

std::wstring CDLG_SelectInputLayer::UnitsRefusalOf(int entry_index, LayerRefusalTopic* about) const
{
    vlm_io::spInputPallette_ItemINT32 entry = m_Palette ? m_Palette->get_Item(entry_index) : nullptr;
    if (!entry || !entry->m_Driver || !entry->m_LayerInfo || entry->m_LayerInfo->get_NameExternal().empty())
        return std::wstring();
    // The layer as the run would take it: the band's own no-data value where
    // it declares one (the field is closed then), else the one typed.
    const std::shared_ptr<ILayer_INFO<int32_t>> layer = CopyRecord(entry->m_LayerInfo);
    const FileNoData said = AskFileNoData(*entry->m_Driver, *layer);
    if (said.declared)
        layer->set_NoDataValue(*said.declared);
    return LayerUnitsRefusal(layer, about);
}

std::wstring CDLG_SelectInputLayer::GeometryRefusalOf(int entry_index) const
{
    vlm_io::spInputPallette_ItemINT32 entry = m_Palette ? m_Palette->get_Item(entry_index) : nullptr;
    if (!entry || !entry->m_Driver || !entry->m_LayerInfo || entry->m_LayerInfo->get_NameExternal().empty())
        return std::wstring();
    const vlm_io::IIODrv& driver = *entry->m_Driver;
    const ILayer_INFO<int32_t>& record = *entry->m_LayerInfo;
    std::wstring text = vlm_io::GeometryRefusalText(driver, record.get_NameExternal());
    // A file read whole (its rows and columns known) that left the cell size
    // at what "x" gives: the file states none, and the field that could give
    // one is the file's. The run would refuse it for want of a size.
    if (text.empty() && driver.FileHasCellSize() && record.get_RowCount() > 0 && record.get_ColCount() > 0 &&
        !(record.get_CellSize() > 0.0))
        text = wfmt(L"The map declares no cell size: it has no geotransform, and the data type \"%s\" takes the "
                    L"cell size from the file: %s",
                    driver.get_Caption(), EscapeControls(record.get_NameExternal()));
    return text;
}

bool CDLG_SelectInputLayer::RefuseUnreadableFile(int entry_index, bool values_given)
{
    // The reasons a run would refuse the file for, in the order it meets
    // them: a format its data type cannot read, cells it cannot analyse
    // (turned, not square, of no size), coordinates not in metres (areas and
    // distances would be in the map's own units). The first one found is
    // told; the file is refused here, not first in the run.
    struct Reason
    {
        std::wstring (CDLG_SelectInputLayer::*text)(int) const;
        const wchar_t* caption;
    };
    static const Reason kReasons[] = {
        {&CDLG_SelectInputLayer::RefusalOf, L"Wrong data type"},
        {&CDLG_SelectInputLayer::GeometryRefusalOf, L"Map cells cannot be analysed"},
    };
    std::wstring refusal;
    const wchar_t* caption = nullptr;
    if (m_UnitsRefusedAtOK == entry_index)
        m_UnitsRefusedAtOK = -1;
    for (const Reason& reason : kReasons)
    {
        refusal = (this->*reason.text)(entry_index);
        caption = reason.caption;
        if (!refusal.empty())
            break;
    }
    vlm_io::spInputPallette_ItemINT32 entry = m_Palette->get_Item(entry_index);
    // The advice of a map not in metres keeps the layer's no-data value.
    // Where the band declares none, that value is the user's to give: told
    // now, the advice would carry one never given (0, reading the map's
    // cells of 0 as no-data); it waits for OK, and the value and background
    // typed by then.
    if (refusal.empty() && !values_given && NoDataIsTyped(entry_index))
    {
        if (vlm_io::MapNotInMetres(*entry->m_Driver, entry->m_LayerInfo->get_NameExternal()))
            m_UnitsRefusedAtOK = entry_index;
    }
    else if (refusal.empty())
    {
        // The units' advice may read every cell of a large map for a value
        // none holds, seconds long: the dialog says it is busy meanwhile.
        LayerRefusalTopic about = LayerRefusalTopic::units;
        {
            const CBusyReading busy(this, kReadingTheMap);
            refusal = UnitsRefusalOf(entry_index, &about);
        }
        // The background is the user's to change until OK, and the one
        // shown at the pick, 999 where none was typed, is none the user gave:
        // a refusal for it waits for OK, and the background typed by then;
        // so does one for the no-data value, whose advice proposes a value
        // kept apart from that background.
        if (!refusal.empty() && !values_given &&
            (about == LayerRefusalTopic::background || about == LayerRefusalTopic::nodata))
        {
            refusal.clear();
            m_UnitsRefusedAtOK = entry_index;
        }
        caption = CaptionOf(about);
    }
    if (refusal.empty())
        return false;
    // The file leaves the entry: OK cannot hand on a layer that no run reads.
    entry->m_LayerInfo->set_NameExternal(std::wstring());
    entry->m_LayerInfo->set_FilePath(std::wstring());
    LogAdd(lmtError, refusal);
    if (m_Session && m_Session->get_UI())
        m_Session->get_UI()->ShowMessage(refusal, caption, 0);
    return true;
}

std::wstring CDLG_SelectInputLayer::BackgroundRefusalOf(int entry_index) const
{
    vlm_io::spInputPallette_ItemINT32 entry = m_Palette ? m_Palette->get_Item(entry_index) : nullptr;
    if (!entry || (entry->m_Driver && entry->m_Driver->FileHasBackground()))
        return std::wstring();
    // The batch line's and the run's words for the same value.
    const wxString text = m_BackgroundValue->GetValue().Strip(wxString::both);
    int32_t value = 0;
    const std::wstring problem =
        ParseInt(text, value) ? BackgroundValueProblem(value) : L"is not a whole number of the 32-bit integer range";
    if (problem.empty())
        return std::wstring();
    return wfmt(L"The background value holds \"%s\", which %s. A negative background value is taken as its "
                L"absolute value: give another.",
                text.ToStdWstring(), problem);
}

std::wstring CDLG_SelectInputLayer::NoDataRefusalOf(int entry_index) const
{
    if (!m_NoDataValue->IsEnabled() || !NoDataIsTyped(entry_index))
        return std::wstring();
    // A text that is no whole number would leave the layer's earlier no-data
    // value in place without a word (-9999.0 giving 0).
    const wxString text = m_NoDataValue->GetValue().Strip(wxString::both);
    int32_t value = 0;
    if (ParseInt(text, value))
        return std::wstring();
    return wfmt(L"The no-data value holds \"%s\", which is not a whole number of the 32-bit integer range: give "
                L"another.",
                text.ToStdWstring());
}

bool CDLG_SelectInputLayer::RefuseBackgroundValue(int entry_index)
{
    std::wstring refusal = BackgroundRefusalOf(entry_index);
    wxTextCtrl* field = m_BackgroundValue;
    const wchar_t* title = L"Wrong background value";
    if (refusal.empty())
    {
        refusal = NoDataRefusalOf(entry_index);
        field = m_NoDataValue;
        title = L"Wrong no-data value";
    }
    if (refusal.empty())
        return false;
    // The dialog stays open with the value as typed, for the user to mend.
    LogAdd(lmtError, refusal);
    if (m_Session && m_Session->get_UI())
        m_Session->get_UI()->ShowMessage(refusal, title, 0);
    field->SetFocus();
    field->SelectAll();
    return true;
}

void CDLG_SelectInputLayer::OnDataTypeSelected(wxListEvent& event)
{
    const int k = static_cast<int>(event.GetIndex());
    const int p = GetSelectedEntry();
    vlm_io::spInputPallette_ItemINT32 entry = m_Palette ? m_Palette->get_Item(k) : nullptr;
    if (!entry)
        return;
    m_DatasetBox->SetLabel(wxString(entry->m_Prompt));
    if (p >= 0)
        StoreEntry(p);
    ShowEntry(k);
    SetSelectedEntry(k);
    UpdateControlStates();
}

void CDLG_SelectInputLayer::OnSelectDataset(wxCommandEvent&)
{
    const int s = GetSelectedEntry();
    vlm_io::spInputPallette_ItemINT32 entry = (s >= 0 && m_Palette) ? m_Palette->get_Item(s) : nullptr;
    if (entry && entry->m_Driver && m_Session)
    {
        StoreEntry(s);
        try
        {
            const std::wstring file = entry->m_Driver->PickOutputFile(m_Session->get_UI());
            if (!file.empty())
            {
                // Every pick starts from a clean record: nothing the file picked
                // before gave stays, and a field this file does not state gets
                // what a batch line's "x" gives it.
                std::shared_ptr<ILayer_INFO<int32_t>> fresh = vlm_io::RecordForNewFile(*entry);
                fresh->set_NameExternal(file);
                fresh->set_FilePath(file);
                entry->m_LayerInfo = fresh;
                // A file its data type cannot take is refused before the driver
                // reads it, so the reason is told once, in one set of words.
                if (!RefuseUnreadableFile(s, false))
                {
                    auto picked = entry->m_Driver->PickInputFile(
                        std::make_shared<CChosenFileUI>(m_Session->get_UI(), file), fresh);
                    if (picked)
                        entry->m_LayerInfo = picked;
                    // What only the file's reading shows (no cell size in it).
                    RefuseUnreadableFile(s, false);
                }
                ShowEntry(s);
            }
        }
        catch (const std::exception& e)
        {
            LogAdd(lmtError, FromUtf8(e.what()));
        }
    }
    UpdateControlStates();
}

void CDLG_SelectInputLayer::OnOK(wxCommandEvent&)
{
    const int s = GetSelectedEntry();
    vlm_io::spInputPallette_ItemINT32 entry = (s >= 0 && m_Palette) ? m_Palette->get_Item(s) : nullptr;
    if (entry && entry->m_LayerInfo)
    {
        if (RefuseBackgroundValue(s))
            return;
        StoreEntry(s);
        // A file kept from an earlier opening, or a layer being edited, may
        // be one this data type cannot read.
        // OK is off without a file; a press that comes anyway hands on nothing.
        if (entry->m_LayerInfo->get_NameExternal().empty() || RefuseUnreadableFile(s, true) || !SizesAreValid())
        {
            ShowEntry(s);
            UpdateControlStates();
            return;
        }
        m_LayerInfo = CopyRecord(entry->m_LayerInfo);
        EndModal(wxID_OK);
    }
    else
    {
        m_LayerInfo.reset();
        EndModal(wxID_CANCEL);
    }
}

} // namespace vlm
