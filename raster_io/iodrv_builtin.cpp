/*
 * Gives the built-in drivers their shared behaviour: data-type checks, checking a layer record
 * against its file, the file-dialog pick, default records, and helpers for loading and saving.
 * ValidateLayerInfo opens the record's file itself. The overloads that take a CInputFile let
 * CheckRecordForLoad leave that opened file for the load instead of a second opening.
 * PickInputFile goes through PickOutputFile, whose dialog texts come from the subclass, and then
 * validates the picked name. Saves to the record's own path pass an empty path to the subclass's
 * save methods.
 */
#include "iodrv_builtin.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <system_error>

#include "vlm_core/inputfile.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/layer_int32mem.h"
#include "vlm_core/session.h"
#include "vlm_core/layer.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_defs.h"
#include "vlm_core/vlm_services.h"

namespace vlm_io {

namespace {
// Open a file; the file must exist.
constexpr int32_t kOpenFileStyle = 17;
}  // namespace

// Unlike CanLoadDataType and CanSaveDataType, this also accepts dtcUnspecified; those two take
// only INT32 or FLT32.
bool CIODrv_BuiltIn::IsDataTypeValid(int32_t data_type) const {
    return data_type == dtcUnspecified || data_type == dtcINT32 || data_type == dtcFLT32;
}

bool CIODrv_BuiltIn::CanLoadDataType(int32_t data_type) const {
    return data_type == dtcINT32 || data_type == dtcFLT32;
}

bool CIODrv_BuiltIn::CanSaveDataType(int32_t data_type) const {
    return data_type == dtcINT32 || data_type == dtcFLT32;
}

// Opens the file into a local CInputFile that is dropped on return, for callers that want only the
// messages.
vlm::MessageList CIODrv_BuiltIn::ValidateLayerInfo(const spLayerInfoINT32& info) {
    vlm::CInputFile file;
    vlm::InputRead opened = vlm::InputRead::Ok;
    std::wstring reason;
    return ValidateLayerInfo(info, file, opened, reason);
}

vlm::MessageList CIODrv_BuiltIn::ValidateLayerInfo(const spLayerInfoINT32& info, vlm::CInputFile& file,
                                                   vlm::InputRead& opened, std::wstring& reason) {
    vlm::MessageList messages;
    const std::wstring& path = info->get_NameExternal();
    const int32_t rows = info->get_RowCount();
    const int32_t cols = info->get_ColCount();
    const double cell_size = info->get_CellSize();

    // Cleared first, so that a reason left by an earlier call never appears for this file.
    reason.clear();
    opened = file.Open(path, reason);
    // Only a failed open with ENOENT or ENOTDIR counts as a missing file. A file that opens, or
    // that fails for another reason, is taken to exist and is reported further down, if at all.
    const bool exists = opened != vlm::InputRead::CannotOpen || (file.Error() != ENOENT && file.Error() != ENOTDIR);
    // Each check passes its failing condition last, and each message goes to the front of the
    // list. With rows 0 and columns 0, the columns message therefore comes before the rows
    // message.
    vlm::AddMessageFront(messages, vlm::lmtError, vlm::wfmt(L"File does not exist: %s", vlm::EscapeControls(path)),
                         !exists);
    vlm::AddMessageFront(messages, vlm::lmtError, vlm::wfmt(L"Invalid number of rows: %d", rows), rows < 1);
    vlm::AddMessageFront(messages, vlm::lmtError, vlm::wfmt(L"Invalid number of columns: %d", cols), cols < 1);
    // !(cell_size > 0.0) also catches NaN, which compares false with everything; isfinite catches
    // +infinity.
    vlm::AddMessageFront(messages, vlm::lmtError, vlm::wfmt(L"Invalid cell size: %.3f", cell_size),
                         !(cell_size > 0.0) || !std::isfinite(cell_size));
    // The areas the metrics start from must be numbers as well.
    const double area = cell_size * cell_size * static_cast<double>(std::max(rows, 1)) * std::max(cols, 1);
    // Counts below 1 are clamped to 1 so that the cell size is still tested alone: 1e200 squared
    // is infinity even with 0 rows. The isfinite(cell_size) guard keeps an infinite size to the
    // message above.
    vlm::AddMessageFront(messages, vlm::lmtError,
                         vlm::wfmt(L"The cell size %g gives a cell or landscape area that is not a finite number.",
                                   cell_size),
                         std::isfinite(cell_size) && !std::isfinite(area));
    // A named pipe or a device would hold the reader up or never end; a
    // link another user can have put there, or a name too long, is no file to read.
    const bool refused = opened == vlm::InputRead::Refused ||
                         (opened == vlm::InputRead::CannotOpen && file.Error() == ENAMETOOLONG);
    // The reason from Open is shown only for a refused file or an over-long name. A refused file
    // whose reason is empty adds no message.
    const std::wstring special = refused ? reason : std::wstring();
    // AddMessage appends, so this message and the band message come after every message put at the
    // front.
    vlm::AddMessage(messages, vlm::lmtError, vlm::FileNotReadText(path, special), !special.empty());
    // The file is read as one band whatever the record asks: another band would be band 1 read under its name.
    const int32_t band = info->get_Band();
    // Band 0 and negative bands fail as well as bands 2 and up; only exactly 1 passes.
    vlm::AddMessage(messages, vlm::lmtError,
                    vlm::wfmt(L"The layer %s asks for band %d, but its data type \"%s\" reads a file as one band: give "
                              L"band 1 (field 6 of its batch line). For another band of a file of several, convert it "
                              L"to a GeoTIFF with GDAL (gdal_translate -of GTiff <file> <new file>.tif) and choose that "
                              L"band with the data type \"GeoTIFF grid (.tif)\".",
                              vlm::EscapeControls(path), band, info->get_DriverName()),
                    band != 1);
    return messages;
}

// The text starts with a space so that it can follow the caller's own sentence. A non-empty
// stopped_at replaces the resize advice with advice about that value.
std::wstring CIODrv_BuiltIn::GridShortfallText(const std::wstring& path, int64_t rows, int64_t cols, bool fewer,
                                               const std::wstring& stopped_at) {
    std::wstring text = vlm::wfmt(L" The file %s holds %s cells than the layer's %d rows of %d columns",
                                  vlm::EscapeControls(path), fewer ? L"fewer" : L"more", rows, cols);
    // A value of another kind is what to mend there, not the size.
    if (!stopped_at.empty())
        return text + vlm::wfmt(L": its reading stopped at \"%s\", which is no whole number within 32 bits, and "
                                L"the grid's cells must be whole class values.",
                                vlm::EscapeControls(stopped_at));
    return text + L": give the layer the rows and columns of the grid in the file.";
}

// The session's IO services are used only when both the session and its services exist. A session
// without services falls back to the in-memory layer, as a null session does.
spLayerINT32 CIODrv_BuiltIn::MakeLayer(const spLayerInfoINT32& info, const std::shared_ptr<vlm::ISession>& session) {
    if (session) {
        if (vlm::IIO_Services* io = session->get_IOServices()) return io->CreateLayerINT32(info);
    }
    return vlm::create_Layer_INT32MEM(info);
}

// The state is read after the flush but before close, because close can itself set failbit. A
// failure at either point makes the result false.
bool CIODrv_BuiltIn::FinishStream(std::ofstream& out) {
    out.flush();
    const bool written = static_cast<bool>(out);
    out.close();
    return written && !out.fail();
}

bool CIODrv_BuiltIn::CheckRecordForLoad(const spLayerInfoINT32& info) {
    vlm::CInputFile file;
    vlm::InputRead opened = vlm::InputRead::Ok;
    std::wstring reason;
    return CheckRecordForLoad(info, file, opened, reason);
}

bool CIODrv_BuiltIn::CheckRecordForLoad(const spLayerInfoINT32& info, vlm::CInputFile& file, vlm::InputRead& opened,
                                        std::wstring& reason) {
    // A null record fails with no message; the only other failure flushes its messages to the log.
    if (!info) return false;
    const vlm::MessageList messages = ValidateLayerInfo(info, file, opened, reason);
    if (messages.empty()) return true;
    vlm::FlushMessages(messages);
    return false;
}

// The file is chosen through PickOutputFile, which only opens the dialog. A cancelled dialog or a
// missing UI gives an empty path, and the record is returned unchanged.
spLayerInfoINT32 CIODrv_BuiltIn::PickInputFile(std::shared_ptr<vlm::IUI> ui, spLayerInfoINT32 info) {
    const std::wstring path = PickOutputFile(ui);
    if (path.empty()) return info;
    info->set_NameExternal(path);
    const vlm::MessageList messages = ValidateLayerInfo(info);
    // An invalid pick is still stored in the record and returned; the caller gets no flag, only
    // the log.
    if (!messages.empty()) {
        OnInvalidPick(ui);
        vlm::FlushMessages(messages);
    }
    return info;
}

// Both pickers share the style kOpenFileStyle; the title, filter and cancel text come from the
// subclass's pure virtual getters.
std::wstring CIODrv_BuiltIn::PickOutputFile(std::shared_ptr<vlm::IUI> ui) {
    if (!ui) return std::wstring();
    return ui->SelectFile(get_DialogTitle(), std::wstring(), std::wstring(), get_DialogFilter(),
                          get_DialogCancelText(), kOpenFileStyle);
}

// Passes an empty path, so the subclass's save is called with no destination of its own.
bool CIODrv_BuiltIn::SaveLayerINT32ToInfoPath(spLayerINT32 layer, int32_t data_type) {
    return SaveLayerINT32(layer, std::wstring(), data_type);
}

bool CIODrv_BuiltIn::SaveLayerFLT32ToInfoPath(spLayerFLT32 layer, int32_t data_type) {
    return SaveLayerFLT32(layer, std::wstring(), data_type);
}

// Rows, columns and cell size stay as create_LayerInfo_INT32 leaves them; only the ID, caption,
// library tag and extension are set here.
spLayerInfoINT32 CIODrv_BuiltIn::NewLayerInfoINT32() {
    auto info = vlm::create_LayerInfo_INT32(get_ID(), get_Caption(), vlm::LAYER_INFO_LIB_BUILTIN);
    info->set_FileExtension(get_Extension());
    return info;
}

// The returned shared pointer takes ownership of the raw clone that clone_FLT32 returns.
spLayerInfoFLT32 CIODrv_BuiltIn::MakeLayerInfoFLT32From(const LayerInfoINT32& info) {
    return spLayerInfoFLT32(info.clone_FLT32());
}

// Calls the virtual MakeLayerInfoFLT32From, so a subclass's override applies here as well.
spLayerInfoFLT32 CIODrv_BuiltIn::MakeLayerInfoFLT32FromShared(spLayerInfoINT32 info) {
    return MakeLayerInfoFLT32From(*info);
}

spLayerInfoFLT32 CIODrv_BuiltIn::NewLayerInfoFLT32() {
    auto info = vlm::create_LayerInfo_FLT32(get_ID(), get_Caption(), vlm::LAYER_INFO_LIB_BUILTIN);
    info->set_FileExtension(get_Extension());
    return info;
}

}  // namespace vlm_io
