#pragma once
// Modal choice of one input raster: its data type (a driver of the session's
// INT32 input palette), its file (picked through that driver) and the
// properties the file does not supply. After wxID_OK, m_LayerInfo is a new
// record (a full copy of the chosen palette entry's record).

#include <memory>
#include <string>

#include "forms/dlg_selectinputlayer_base.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/layer_nodata.h"

namespace vlm_io
{
class IInputPallette_INT32;
struct InputPallette_ItemINT32;
}

namespace vlm
{
class ISession;

class CDLG_SelectInputLayer : public CDLG_SelectInputLayerBASE
{
public:
    // parent may be null; record may be empty (adding a layer).
    CDLG_SelectInputLayer(wxWindow* parent, std::shared_ptr<ILayer_INFO<int32_t>> record);
    ~CDLG_SelectInputLayer() override;

    void OnInitDialog(wxInitDialogEvent& event) override;
    void OnDataTypeSelected(wxListEvent& event) override;
    void OnSelectDataset(wxCommandEvent& event) override;
    void OnOK(wxCommandEvent& event) override;

    int GetSelectedEntry() const;
    void SetSelectedEntry(int entry);
    void ShowEntry(int entry);
    void StoreEntry(int entry);
    void UpdateControlStates();
    // Whether the no-data field of entry k is the user's to fill: the data
    // type's files state none, or the chosen file declares none.
    bool NoDataIsTyped(int entry) const;
    // Gives the entry's record the no-data value its band declares, where it
    // holds another.
    static void TakeDeclaredNoData(vlm_io::InputPallette_ItemINT32& entry);
    // Whether the row count, column count and cell size on screen describe
    // a grid a run can analyse.
    bool SizesAreValid() const;
    // Why the entry's data type cannot read the entry's file; empty when
    // nothing says it cannot.
    std::wstring RefusalOf(int entry) const;
    // Why the entry's map cannot be analysed where its data type reads it
    // (its coordinates are not in metres), in the words and order of the
    // console's check of the same layer: first what its no-data value and
    // background would be refused for in metres, else the units, with
    // advice that keeps the layer's no-data value (the band's own, else the
    // one typed). Empty when nothing says so. |about|, where given, is told
    // what the refusal is about.
    std::wstring UnitsRefusalOf(int entry, LayerRefusalTopic* about = nullptr) const;
    // Why the run cannot analyse the entry's map's cells: turned, not square,
    // or of no size (a map read without one, where the file gives the size);
    // empty when nothing says so.
    std::wstring GeometryRefusalOf(int entry) const;
    // What the dialog shows while it reads a map to tell whether to refuse it.
    static constexpr const wchar_t* kReadingTheMap = L"Reading the map ...";
    // Refuses the entry's file when its data type cannot read it, its cells
    // cannot be analysed or its coordinates are not in metres: says why and
    // takes the file out of the entry. Returns whether it refused. Until
    // the user has given the values (OK), a map not in metres whose band
    // declares no no-data value is not refused for its units (the value is
    // the user's to type, and the advice carries it), nor one for the
    // background its band's value shares (the background is the user's to
    // change).
    bool RefuseUnreadableFile(int entry, bool values_given);
    // Why the background value typed for the entry cannot be taken (one the
    // census has no absolute value for, or no whole number), in the batch
    // line's words; empty when it can, or when the file gives the value.
    std::wstring BackgroundRefusalOf(int entry) const;
    // Why the no-data value typed for the entry cannot be taken (no whole
    // number of 32 bits); empty when it can, or when the file gives it.
    std::wstring NoDataRefusalOf(int entry) const;
    // Says the background's refusal, else the no-data value's, if any, and
    // keeps the dialog open on that field.
    bool RefuseBackgroundValue(int entry);
    // Makes a value field wide enough to show its whole text.
    void WidenToShow(wxTextCtrl* field);

    std::shared_ptr<ILayer_INFO<int32_t>> m_LayerInfo;

private:
    // Taken at each opening: the session and its INT32 input palette (whose
    // selection is the dialog's current data type).
    std::shared_ptr<ISession> m_Session;
    std::shared_ptr<vlm_io::IInputPallette_INT32> m_Palette;
    // The entry whose map waits for OK to be refused for its units (its
    // no-data value or its background is the user's to give, or it is the
    // layer being edited): OK is open for it whatever its cells' size, which
    // in degrees reads as too small. -1 for none.
    int m_UnitsRefusedAtOK = -1;
};

} // namespace vlm
