// The "Input layers" page of the options notebook.

#include "pnl_inputlayers.h"
#include "gui_log.h"
#include "labelwrapper.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <wx/filedlg.h>
#include <wx/filepicker.h>
#include <wx/dcclient.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/tooltip.h>

#include "dlg_selectinputlayer.h"
#include "dlg_small.h"
#include "pnl_metricframe.h"
#include "vlm_core/decimaltext.h"
#include "vlm_core/grd_batch.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/numeric_entry.h"
#include "vlm_core/numerics.h"
#include "vlm_core/options.h"
#include "vlm_core/session.h"
#include "vlm_core/vlm_services.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_defs.h"
#include "vlm_core/vlm_strings.h"

namespace vlm
{
namespace
{
const wxChar* const BATCH_WILDCARD = wxT("Velmora batch files (*.vbl)|*.vbl|All Files (*.*)|*.*");

// The record at a row of the list, or none when the row is not a layer of
// the batch (no selection, or a batch changed behind the list's back).
std::shared_ptr<ILayer_INFO<int32_t>> LayerAt(const std::shared_ptr<IGrd_Batch>& batch, int row)
{
    if (!batch || row < batch->get_IdxBegin() || row >= batch->get_IdxEnd())
        return nullptr;
    return batch->get_Layer(row);
}

// What a run takes from a layer of the batch: the values themselves, never
// their text in a batch line, which may be shorter than the value.
using LayerValues = std::tuple<std::wstring, std::wstring, double, int32_t, int32_t, int32_t, int32_t, int32_t>;

std::vector<LayerValues> BatchValues(const IGrd_Batch& batch)
{
    std::vector<LayerValues> values;
    for (int32_t i = batch.get_IdxBegin(); i < batch.get_IdxEnd(); ++i)
    {
        auto layer = batch.get_Layer(i);
        if (!layer)
        {
            values.emplace_back();
            continue;
        }
        values.emplace_back(layer->get_NameExternal(), layer->get_DriverID(), layer->get_CellSize(),
                            layer->get_RowCount(), layer->get_ColCount(), layer->get_BackgroundValue(),
                            layer->get_Band(), layer->get_NoDataValue());
    }
    return values;
}

// A table is known by its file name, at the end of its path: the field
// shows the end of a path longer than it is wide, and the whole path in its
// tool tip. The field keeps the whole path as its text, so what it reads
// back is never a shortened path.
void ShowTablePath(wxFilePickerCtrl* picker, const std::wstring& path)
{
    picker->SetPath(wxString(path));
    if (wxTextCtrl* text = picker->GetTextCtrl())
    {
        text->SetToolTip(wxString(path));
        text->SetInsertionPointEnd();
    }
}

// The text of a real value on the page: as held, so that it reads back as
// the same value.
wxString RealText(double value)
{
    return wxString(ExactDecimalText(value, 2));
}
}  // namespace

CPNL_InputsCategorical::CPNL_InputsCategorical() = default;

CPNL_InputsCategorical::~CPNL_InputsCategorical() = default;

// ---- IUpdateableWND ----

void CPNL_InputsCategorical::AttachModel(std::shared_ptr<IModel_CAT> model)
{
    m_Model = model;
}

void CPNL_InputsCategorical::CommitToModel()
{
    // Every handler has already written its change.
}

void CPNL_InputsCategorical::UpdateFromModel(IUpdateableWND* /*root*/, int /*hint*/)
{
    if (!m_Model || !m_lstInputs)
        return;
    const std::wstring descriptors = m_Model->get_String(pclTABLE_PATH_CLASS_DESCRIPTORS);
    const std::wstring contrast = m_Model->get_String(pclTABLE_PATH_EDGE_CONTRAST);
    const std::wstring depth = m_Model->get_String(pclTABLE_PATH_EDGE_DEPTH);
    const std::wstring similarity = m_Model->get_String(pclTABLE_PATH_SIMILARITY);
    ShowTablePath(m_pickClassDescriptors, descriptors);
    ShowTablePath(m_pickEdgeContrast, contrast);
    ShowTablePath(m_pickEdgeDepth, depth);
    ShowTablePath(m_pickSimilarity, similarity);
    RefreshLayerList();
}

// ---- list, properties and enabled states ----

int CPNL_InputsCategorical::SelectedRow() const
{
    return static_cast<int>(m_lstInputs->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}

void CPNL_InputsCategorical::RefreshLayerList()
{
    auto batch = m_Model ? m_Model->get_InputBatch() : nullptr;
    if (m_lstInputs->GetColumnCount() == 0)
    {
        // Layers of one folder differ in their file names: the name comes
        // first, where the list cuts it last, and the folder after it.
        m_lstInputs->InsertColumn(COLUMN_NAME, _("Layers"), wxLIST_FORMAT_LEFT);
        m_lstInputs->InsertColumn(COLUMN_FOLDER, _("Folder"), wxLIST_FORMAT_LEFT);
        if (wxWindow* rows = m_lstInputs->GetTargetWindow())
            rows->Bind(wxEVT_MOTION, &CPNL_InputsCategorical::OnListMotion, this);
        // The folders are shortened to the width the list has.
        m_lstInputs->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
            event.Skip();
            if (!m_FitPending)
            {
                m_FitPending = true;
                CallAfter([this]() {
                    m_FitPending = false;
                    FitLayerColumns();
                });
            }
        });
    }
    m_lstInputs->DeleteAllItems();
    if (batch)
    {
        for (int i = batch->get_IdxBegin(); i < batch->get_IdxEnd(); ++i)
        {
            auto layer = batch->get_Layer(i);
            const wxString path = layer ? wxString(layer->get_NameExternal()) : wxString();
            m_lstInputs->InsertItem(i, LayerFileName(path));
            m_lstInputs->SetItem(i, COLUMN_FOLDER, LayerFolder(path));
        }
    }
    FitLayerColumns();
    UpdateControlStates();
}

wxString CPNL_InputsCategorical::LayerFileName(const wxString& path)
{
    const size_t slash = path.find_last_of(wxFileName::GetPathSeparators());
    return slash == wxString::npos ? path : path.substr(slash + 1);
}

wxString CPNL_InputsCategorical::LayerFolder(const wxString& path)
{
    const size_t slash = path.find_last_of(wxFileName::GetPathSeparators());
    if (slash == wxString::npos)
        return wxString();
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

wxString CPNL_InputsCategorical::LayerPathAt(int row) const
{
    auto layer = m_Model ? LayerAt(m_Model->get_InputBatch(), row) : nullptr;
    return layer ? wxString(layer->get_NameExternal()) : wxString();
}

wxString CPNL_InputsCategorical::FileNameToShow(const wxString& path) const
{
    // A name longer than the page is wide loses its middle (the tool tip
    // holds it whole) rather than widening the page.
    const wxString name = LayerFileName(path);
    const int right = m_lstInputs->GetPosition().x + m_lstInputs->GetSize().x;
    const int width = right - m_txtFileName->GetPosition().x;
    if (width <= 0 || m_txtFileName->GetTextExtent(name).x <= width)
        return name;
    wxClientDC dc(m_txtFileName);
    dc.SetFont(m_txtFileName->GetFont());
    return wxControl::Ellipsize(name, dc, wxELLIPSIZE_MIDDLE, width);
}

void CPNL_InputsCategorical::FitLayerColumns()
{
    const int rows = m_lstInputs->GetItemCount();
    // Each row shows its whole name and folder again before the columns
    // are measured.
    std::vector<wxString> names, folders;
    for (int row = 0; row < rows; ++row)
    {
        const wxString path = LayerPathAt(row);
        names.push_back(LayerFileName(path));
        folders.push_back(LayerFolder(path));
        if (m_lstInputs->GetItemText(row, COLUMN_NAME) != names.back())
            m_lstInputs->SetItem(row, COLUMN_NAME, names.back());
        if (m_lstInputs->GetItemText(row, COLUMN_FOLDER) != folders.back())
            m_lstInputs->SetItem(row, COLUMN_FOLDER, folders.back());
    }
    for (int column : {COLUMN_NAME, COLUMN_FOLDER})
    {
        // As wide as the wider of the heading and the longest entry.
        m_lstInputs->SetColumnWidth(column, wxLIST_AUTOSIZE_USEHEADER);
        const int heading = m_lstInputs->GetColumnWidth(column);
        if (rows > 0)
        {
            m_lstInputs->SetColumnWidth(column, wxLIST_AUTOSIZE);
            if (m_lstInputs->GetColumnWidth(column) < heading)
                m_lstInputs->SetColumnWidth(column, heading);
        }
    }
    // The folder column reaches the list's right edge.
    const int client = m_lstInputs->GetClientSize().x;
    const int name_width = m_lstInputs->GetColumnWidth(COLUMN_NAME);
    const int rest = client - name_width;
    const int folder_width = m_lstInputs->GetColumnWidth(COLUMN_FOLDER);
    if (folder_width <= rest || rows == 0)
    {
        if (folder_width < rest)
            m_lstInputs->SetColumnWidth(COLUMN_FOLDER, rest);
        return;
    }
    // Too narrow: the folders lose their start, where layers of one project
    // are alike, so that the last folder names, which tell them apart,
    // show whole (the row's tool tip holds the whole path).
    wxClientDC dc(m_lstInputs);
    dc.SetFont(m_lstInputs->GetFont());
    const wxString dots = wxT("...");
    int widest = 0, widest_name = 0, last_names = 0;
    for (int row = 0; row < rows; ++row)
    {
        widest = std::max(widest, dc.GetTextExtent(folders[row]).x);
        widest_name = std::max(widest_name, dc.GetTextExtent(names[row]).x);
        const size_t slash = folders[row].find_last_of(wxFileName::GetPathSeparators());
        const wxString last = slash == wxString::npos ? folders[row] : folders[row].substr(slash);
        last_names = std::max(last_names, dc.GetTextExtent(dots + last).x);
    }
    const int margins = std::max(0, folder_width - widest);
    int room = rest - margins;
    if (room < last_names)
    {
        // A long file name shares the row: the name column gives up what
        // the last folder names need, its longest names losing their
        // middle, as long as it keeps its heading and a readable part of
        // each name; past that the list scrolls sideways.
        const int name_margins = std::max(0, name_width - widest_name);
        const int names_room = client - margins - last_names - name_margins;
        wxListItem heading;
        heading.SetMask(wxLIST_MASK_TEXT);
        m_lstInputs->GetColumn(COLUMN_NAME, heading);
        const int least = std::max(dc.GetTextExtent(heading.GetText()).x, dc.GetTextExtent(dots).x * 4);
        if (names_room >= least)
        {
            for (int row = 0; row < rows; ++row)
                if (dc.GetTextExtent(names[row]).x > names_room)
                    m_lstInputs->SetItem(row, COLUMN_NAME,
                                         wxControl::Ellipsize(names[row], dc, wxELLIPSIZE_MIDDLE, names_room));
            m_lstInputs->SetColumnWidth(COLUMN_NAME, names_room + name_margins);
            room = last_names;
        }
        else
            room = std::max(room, last_names);
    }
    for (int row = 0; row < rows; ++row)
        if (dc.GetTextExtent(folders[row]).x > room)
            m_lstInputs->SetItem(row, COLUMN_FOLDER, wxControl::Ellipsize(folders[row], dc, wxELLIPSIZE_START, room));
    m_lstInputs->SetColumnWidth(COLUMN_FOLDER,
                                std::max(client - m_lstInputs->GetColumnWidth(COLUMN_NAME), room + margins));
}

void CPNL_InputsCategorical::OnListMotion(wxMouseEvent& event)
{
    event.Skip();
    // The row under the pointer shows its whole path.
    int flags = 0;
    const long row = m_lstInputs->HitTest(event.GetPosition(), flags);
    const wxString tip = (row >= 0 && (flags & wxLIST_HITTEST_ONITEM)) ? LayerPathAt(static_cast<int>(row))
                                                                       : wxString();
    wxWindow* rows = m_lstInputs->GetTargetWindow();
    if (!rows)
        return;
    const wxToolTip* current = rows->GetToolTip();
    if (tip.empty())
    {
        if (current)
            rows->UnsetToolTip();
    }
    else if (!current || current->GetTip() != tip)
        rows->SetToolTip(tip);
}

void CPNL_InputsCategorical::FitFixedDepthBox()
{
    // The layout gives the box 60 pixels, less than "Not set" needs with
    // the text field's own margins. The "..." button beside it must stay
    // where the user clicked it: the box starts wide enough for "Not set"
    // and for a depth of many digits, and never narrows again.
    const int frame = m_txtFixedDepth->GetSizeFromTextSize(0).x;
    int text = m_txtFixedDepth->GetTextExtent(m_txtFixedDepth->GetValue() + wxT("00")).x;
    for (const wxString& sample : {wxString(_("Not set")), wxString(wxT("000.000"))})
        text = std::max(text, m_txtFixedDepth->GetTextExtent(sample + wxT("00")).x);
    const int width = std::max({60, text + frame, m_txtFixedDepth->GetMinSize().x});
    if (m_txtFixedDepth->GetMinSize().x != width)
    {
        m_txtFixedDepth->SetMinSize(wxSize(width, -1));
        CLabelWrapper::Rewrap(m_txtFixedDepth->GetParent());
    }
    m_txtFixedDepth->SetToolTip(m_txtFixedDepth->GetValue());
}

void CPNL_InputsCategorical::UpdateControlStates()
{
    const int sel = SelectedRow();
    const bool has_rows = m_lstInputs->GetItemCount() > 0;
    m_btnEditInput->Enable(sel >= 0);
    m_btnRemoveInput->Enable(sel >= 0);
    m_btnRemoveAllInputs->Enable(has_rows);
    m_btnBatchSave->Enable(has_rows);

    ShowLayerInfo();

    const bool use = m_Model ? m_Model->get_Option(pclEDGE_DEPTH_FIXED_USE) : false;
    const double depth = m_Model ? m_Model->get_Numeric(pclEDGE_DEPTH_FIXED_VAL) : 0.0;
    m_btnFixedDepthChange->Enable(use);
    m_chkUseFixedDepth->SetValue(use);
    m_pickEdgeDepth->Enable(!use);
    m_txtFixedDepth->Enable(use);
    m_txtFixedDepth->ChangeValue(depth >= 0.0 ? RealText(depth) : wxString(_("Not set")));
    FitFixedDepthBox();
}

void CPNL_InputsCategorical::ShowLayerInfo()
{
    const int sel = SelectedRow();
    auto layer = (m_Model && sel >= 0) ? LayerAt(m_Model->get_InputBatch(), sel) : nullptr;
    if (!layer)
    {
        const wxString none = _("- - -");
        m_txtFileName->UnsetToolTip();
        for (wxStaticText* text :
             {m_txtFileName, m_txtFileType, m_txtRowCount, m_txtColCount, m_txtCellSize, m_txtBackground, m_txtBand, m_txtNoData})
            text->SetLabel(none);
        CLabelWrapper::Rewrap(m_txtFileType->GetParent());
        return;
    }
    const wxString path(layer->get_NameExternal());
    m_txtFileName->SetLabel(FileNameToShow(path));
    m_txtFileName->SetToolTip(path);
    m_txtFileType->SetLabel(wxString(layer->get_DriverName()));
    m_txtRowCount->SetLabel(wxString::Format(wxT("%d"), layer->get_RowCount()));
    m_txtColCount->SetLabel(wxString::Format(wxT("%d"), layer->get_ColCount()));
    m_txtCellSize->SetLabel(RealText(layer->get_CellSize()));
    m_txtBackground->SetLabel(wxString::Format(wxT("%d"), layer->get_BackgroundValue()));
    m_txtBand->SetLabel(wxString::Format(wxT("%d"), layer->get_Band()));
    m_txtNoData->SetLabel(wxString::Format(wxT("%d"), layer->get_NoDataValue()));
    // A long driver name gets the lines it needs.
    CLabelWrapper::Rewrap(m_txtFileType->GetParent());
}

// ---- batch handlers ----

void CPNL_InputsCategorical::OnInputSelected(wxListEvent& /*event*/)
{
    UpdateControlStates();
}

void CPNL_InputsCategorical::OnAddInput(wxCommandEvent& /*event*/)
{
    CDLG_SelectInputLayer dialog(nullptr, std::shared_ptr<ILayer_INFO<int32_t>>());
    if (dialog.ShowModal() != wxID_OK || !dialog.m_LayerInfo)
        return;
    m_Model->get_InputBatch()->Add(dialog.m_LayerInfo);
    RefreshLayerList();
}

void CPNL_InputsCategorical::OnEditInput(wxCommandEvent& /*event*/)
{
    const int sel = SelectedRow();
    if (sel < 0)
        return;
    auto batch = m_Model->get_InputBatch();
    auto layer = LayerAt(batch, sel);
    if (!layer)
        return;
    CDLG_SelectInputLayer dialog(nullptr, layer);
    if (dialog.ShowModal() != wxID_OK || !dialog.m_LayerInfo)
        return;
    batch->Replace(sel, dialog.m_LayerInfo);
    RefreshLayerList();
}

void CPNL_InputsCategorical::OnRemoveInput(wxCommandEvent& /*event*/)
{
    const int sel = SelectedRow();
    auto batch = m_Model->get_InputBatch();
    if (!LayerAt(batch, sel))
        return;
    batch->Remove(sel);
    RefreshLayerList();
}

void CPNL_InputsCategorical::OnRemoveAllInputs(wxCommandEvent& /*event*/)
{
    auto batch = m_Model->get_InputBatch();
    const bool had_layers = batch->get_IdxEnd() != batch->get_IdxBegin();
    // Emptying the batch tells nobody: the document learns it here, or
    // closing would lose the change.
    batch->Clear();
    if (had_layers)
        NotifyModelChanged();
    RefreshLayerList();
}

void CPNL_InputsCategorical::OnBatchLoad(wxCommandEvent& /*event*/)
{
    auto batch = m_Model->get_InputBatch();
    wxString path;
    if (ShowFileDialog(_("Pick a batch file"), wxGetTranslation(BATCH_WILDCARD),
                       wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_CHANGE_DIR, path) != wxID_OK)
        return;
    // A file with any line refused is not imported at all: the layers the
    // model has stay, and the user is told where the reasons stand (the
    // batch logs each of them).
    // Loading tells nobody of the change: the document learns it here when
    // the layers are not the ones it had.
    const std::vector<LayerValues> before = BatchValues(*batch);
    LogLines said;
    int32_t loaded = vlmFailure;
    {
        const CLogCapture capture(said);
        loaded = batch->LoadWhole(path.ToStdWstring());
    }
    LogAddLines(said);
    if (loaded != vlmSuccess)
    {
        // The box gives the last reason (a file of comments alone has no
        // line that could not be read); the log holds every one.
        std::wstring reason;
        for (const auto& line : said)
            if (line.first == lmtError)
                reason = line.second;
        ShowMessageBox(wfmt(L"The batch file %s was not imported: the layers stay as they were.", path.ToStdWstring()) +
                           (reason.empty() ? std::wstring() : L"\n" + reason) +
                           L"\nThe activity log gives every reason.",
                       L"Batch file not imported", wxOK | wxICON_ERROR | wxCENTRE);
        return;
    }
    if (BatchValues(*batch) != before)
        NotifyModelChanged();
    RefreshLayerList();
}

void CPNL_InputsCategorical::OnBatchSave(wxCommandEvent& /*event*/)
{
    wxString path;
    if (ShowFileDialog(_("Pick a target batch file"), wxGetTranslation(BATCH_WILDCARD),
                       wxFD_SAVE | wxFD_OVERWRITE_PROMPT | wxFD_CHANGE_DIR, path) != wxID_OK)
        return;
    if (path.empty())
    {
        LogAdd(lmtError, L"Empty batch file name. Select a name and try saving again.");
        return;
    }
    m_Model->get_InputBatch()->Save(path.ToStdWstring());
}

int CPNL_InputsCategorical::ShowFileDialog(const wxString& message, const wxString& wildcard, long style,
                                           wxString& path)
{
    wxFileDialog dialog(nullptr, message, wxEmptyString, wxEmptyString, wildcard, style);
    const int result = dialog.ShowModal();
    if (result == wxID_OK)
        path = dialog.GetPath();
    return result;
}

// ---- table files ----

void CPNL_InputsCategorical::StoreTablePath(int id, const wxString& path)
{
    m_Model->set_String(id, path.ToStdWstring());
    UpdateFromModel(nullptr, UPDATE_HINT_ALL);
}

void CPNL_InputsCategorical::OnPickClassDescriptors(wxFileDirPickerEvent& /*event*/)
{
    StoreTablePath(pclTABLE_PATH_CLASS_DESCRIPTORS, m_pickClassDescriptors->GetPath());
}

void CPNL_InputsCategorical::OnPickEdgeDepth(wxFileDirPickerEvent& /*event*/)
{
    StoreTablePath(pclTABLE_PATH_EDGE_DEPTH, m_pickEdgeDepth->GetPath());
}

void CPNL_InputsCategorical::OnPickEdgeContrast(wxFileDirPickerEvent& /*event*/)
{
    StoreTablePath(pclTABLE_PATH_EDGE_CONTRAST, m_pickEdgeContrast->GetPath());
}

void CPNL_InputsCategorical::OnPickSimilarity(wxFileDirPickerEvent& /*event*/)
{
    StoreTablePath(pclTABLE_PATH_SIMILARITY, m_pickSimilarity->GetPath());
}

void CPNL_InputsCategorical::OnClearClassDescriptors(wxCommandEvent& /*event*/)
{
    StoreTablePath(pclTABLE_PATH_CLASS_DESCRIPTORS, wxString());
}

void CPNL_InputsCategorical::OnClearEdgeDepth(wxCommandEvent& /*event*/)
{
    StoreTablePath(pclTABLE_PATH_EDGE_DEPTH, wxString());
}

void CPNL_InputsCategorical::OnClearEdgeContrast(wxCommandEvent& /*event*/)
{
    StoreTablePath(pclTABLE_PATH_EDGE_CONTRAST, wxString());
}

void CPNL_InputsCategorical::OnClearSimilarity(wxCommandEvent& /*event*/)
{
    StoreTablePath(pclTABLE_PATH_SIMILARITY, wxString());
}

// ---- fixed edge depth ----

void CPNL_InputsCategorical::OnUseFixedDepthValue(wxCommandEvent& /*event*/)
{
    m_Model->set_Option(pclEDGE_DEPTH_FIXED_USE, m_chkUseFixedDepth->GetValue());
    UpdateControlStates();
}

void CPNL_InputsCategorical::OnFixedEdgeDepthChange(wxCommandEvent& /*event*/)
{
    CDLG_ChangeValue dialog(this);
    const double old_value = m_Model->get_Numeric(pclEDGE_DEPTH_FIXED_VAL);
    dialog.m_Value = old_value >= 0.0 ? RealText(old_value) : wxString();
    if (dialog.ShowModal() != wxID_OK)
        return;
    const wxString text = dialog.m_Value.Strip(wxString::both);
    double value = 0.0;
    const bool parsed = text.ToCDouble(&value) || text.ToDouble(&value);
    const std::wstring problem = parsed ? NumericEntryProblem(pclEDGE_DEPTH_FIXED_VAL, value) : std::wstring();
    if (!parsed || !problem.empty())
    {
        ShowMessageBox(EntryErrorText(_("Wrong entry for fixed Edge Depth value: please try again"), problem)
                           .ToStdWstring(),
                       std::wstring(), wxOK | wxCENTRE);
        return;
    }
    if (!(value == old_value))  // a NaN on either side counts as a change
    {
        m_Model->set_Numeric(pclEDGE_DEPTH_FIXED_VAL, value);
        UpdateControlStates();
    }
}

} // namespace vlm
