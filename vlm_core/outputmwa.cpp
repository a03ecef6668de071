// One output raster of the moving window, held whole or written in bands.
#include "outputmwa.h"

#include <algorithm>
#include <cwctype>
#include <new>
#include <stdexcept>

#include <cpl_error.h>

#include "layer.h"
#include "layer_flt32band.h"
#include "layer_info.h"
#include "raster_io/iodrv_savethread.h"
#include "session.h"
#include "table_classdescriptors.h"
#include "textconv.h"
#include "vlm_defs.h"
#include "vlm_services.h"

namespace vlm {

// Each wide character is lowered on its own through towlower, so the result always has the same
// length as the text.
std::wstring LowerCaseMWA(const std::wstring& text) {
    std::wstring result(text);
    for (wchar_t& ch : result) ch = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(ch)));
    return result;
}

// Worked values: background 5 gives -5, background -3 gives 3, and background 0 gives -999 rather
// than -0.
float MovingWindowFill(float background) { return background == 0.0f ? -999.0f : -background; }

COutputMWA::COutputMWA(std::shared_ptr<IClassDescriptor> descriptor, int32_t metric_index, const std::wstring& name)
    : m_Descriptor(std::move(descriptor)), m_MetricIndex(metric_index), m_Name(name) {}

COutputMWA::~COutputMWA() { AbandonBands(); }

// Written in bands, the row is taken relative to the band's first row. With a band at 100 holding
// 8 rows, row 107 lands at offset 7 * m_StoreCols + column, and row 108 or any column outside the
// store width is dropped. Otherwise a value is kept only while a whole raster is held and the cell
// lies inside it.
void COutputMWA::SetCell(int32_t row, int32_t column, float value) {
    if (m_Stream) {
        const int32_t r = row - m_BandFirst;
        if (r < 0 || r >= m_BandCount || column < 0 || column >= m_StoreCols) return;
        m_Band[static_cast<size_t>(r) * static_cast<size_t>(m_StoreCols) + static_cast<size_t>(column)] = value;
        return;
    }
    if (m_Layer == nullptr || !m_Layer->is_Inside(row, column)) return;
    m_Layer->set_Cell(row, column, value);
}

std::wstring COutputMWA::MakeFileName(const std::wstring& name, const IClassDescriptor* descriptor,
                                      const std::wstring& extension) {
    std::wstring file;
    // A class with ID 3, the name "SHDI" and ".tif" gives "shdi_3.tif". Everything, the extension
    // included, is lower-cased after formatting.
    if (descriptor != nullptr && descriptor->get_ID() != -1)
        file = wfmt(L"%s_%d%s", name, descriptor->get_ID(), extension);
    else
        file = wfmt(L"%s%s", name, extension);
    return LowerCaseMWA(file);
}

void COutputMWA::Begin(std::shared_ptr<ILayer_FLT32> raster, const std::wstring& folder) {
    // The raster is filled before its no-data value is declared, both with the same fill value.
    // m_Layer keeps a plain pointer for the cell writes of SetCell.
    dbg_Checkpoint(6120);
    if (!raster) throw std::invalid_argument("moving-window output: no raster");
    m_LayerOUT = std::move(raster);
    m_Layer = m_LayerOUT.get();
    const float fill = MovingWindowFill(m_Layer->get_LayerInfo().get_BackgroundValue());
    m_Layer->Fill(fill);
    m_Layer->get_LayerInfo().set_NoDataValue(fill);
    const std::wstring extension = m_Layer->get_LayerInfo().get_FileExtension();
    // The folder is used as it stands: only the file name is ours to lower-case
    // (on a case-sensitive file system a lower-cased folder path is another folder).
    m_Path = FromPath(ToPath(folder) / ToPath(MakeFileName(m_Name, m_Descriptor.get(), extension)));
}

// Afterwards SetCell ignores writes and Save throws until the next Begin; m_Path stays as it was.
std::shared_ptr<ILayer_FLT32> COutputMWA::ReleaseLayer() {
    if (!m_LayerOUT) throw std::logic_error("moving-window output: no raster to release");
    std::shared_ptr<ILayer_FLT32> raster = std::move(m_LayerOUT);
    m_LayerOUT.reset();
    m_Layer = nullptr;
    return raster;
}

void COutputMWA::ShowFolderAs(const std::wstring& folder, const std::wstring& shown,
                              const std::wstring& destination) {
    m_ThroughFolder = folder;
    m_ShownFolder = shown;
    m_Destination = destination;
}

void COutputMWA::ShowLines(LogLines& lines) const {
    // Only the folder followed by "/" is rewritten. The next search starts after the inserted
    // text, so a shown folder that itself contains the through folder is not rewritten again.
    if (m_ThroughFolder.empty() || m_ThroughFolder == m_ShownFolder) return;
    const std::wstring through = m_ThroughFolder + L"/";
    const std::wstring shown = m_ShownFolder + L"/";
    for (auto& line : lines)
        for (size_t at = line.second.find(through); at != std::wstring::npos;
             at = line.second.find(through, at + shown.size()))
            line.second.replace(at, through.size(), shown);
}

// A driver's own lines on a failure (a full disk, a size limit) need not
// name the file; this one does, with its extension.
std::wstring COutputMWA::FailedText() const {
    // With a destination, the file name of m_Path is joined to it; otherwise m_Path is named as it
    // stands.
    const std::wstring file =
        m_Destination.empty() ? m_Path : FromPath(ToPath(m_Destination) / ToPath(m_Path).filename());
    return wfmt(L"Failed to save MWA output file as: %s", file);
}

bool COutputMWA::Save() {
    dbg_Checkpoint(6121);
    if (!m_LayerOUT) throw std::logic_error("moving-window output: no raster to save");
    bool saved = false;
    // The driver's messages name the folder as others see it.
    LogLines said;
    {
        // Lines the save logs while the capture lives are gathered in |said|. This lets their
        // folder names be rewritten by ShowLines before they reach the log.
        const CLogCapture capture(said);
        if (auto session = get_Session())
            saved = session->get_IOServices()->SaveLayerFLT32(m_LayerOUT, m_Path) == vlmSuccess;
        else
            LogAdd(lmtError, wfmt(L"Cannot save output file (no session): %s", m_Path));
    }
    if (!saved) {
        // NoteFailure runs here, on the thread that called the raster library, whose last error is
        // kept per thread.
        NoteFailure();
        said.emplace_back(lmtError, FailedText());
    }
    ShowLines(said);
    LogAddLines(said);
    // The state becomes 1 whether or not the file was written.
    m_State = 1;
    return saved;
}

void COutputMWA::BeginBands(std::shared_ptr<CLayer_FLT32Band> layer, const std::wstring& folder) {
    dbg_Checkpoint(6120);
    if (!layer) throw std::invalid_argument("moving-window output: no band layer");
    // m_Fill is kept for SetBand. The flags are reset before the thread starts, so HasFailed stays
    // false until this save ends. The thread uses |this|; the destructor's AbandonBands joins it
    // before the members go.
    if (m_Stream) throw std::logic_error("moving-window output: bands already begun");
    ILayer_INFO<float>& info = layer->get_LayerInfo();
    m_Fill = MovingWindowFill(info.get_BackgroundValue());
    info.set_NoDataValue(m_Fill);
    m_Path = FromPath(ToPath(folder) / ToPath(MakeFileName(m_Name, m_Descriptor.get(), info.get_FileExtension())));
    m_StoreCols = layer->get_StoreColCount();
    m_Stream = std::move(layer);
    m_Abandon.store(false);
    m_Ended.store(false);
    m_Written = false;
    std::shared_ptr<ISession> session = get_Session();
    m_Writer = CSideThread([this, session] {
        // Nothing may leave the thread: memory that runs out while its lines
        // are kept fails this raster, as a failed save does.
        try {
            Write(session);
        } catch (...) {
            m_OutOfMemory.store(true);
            m_Written = false;
            m_Stream->Close();
        }
        m_Ended.store(true);  // after its lines: a run that stops on this failure keeps them
    });
}

void COutputMWA::Write(const std::shared_ptr<ISession>& session) {
    // The save of a raster written in bands stops as soon as the run gives
    // up; what it then says about its file (cut short on purpose) is dropped.
    LogLines said;
    bool saved = false;
    {
        const CLogCapture capture(said);
        // The save is handed m_Abandon, the flag that AbandonBands raises.
        const vlm_io::CSaveOnThread on_thread(1, &m_Abandon);
        try {
            if (session)
                saved = session->get_IOServices()->SaveLayerFLT32(m_Stream, m_Path) == vlmSuccess;
            else
                LogAdd(lmtError, wfmt(L"Cannot save output file (no session): %s", m_Path));
        } catch (const std::bad_alloc&) {
            m_OutOfMemory.store(true);
            saved = false;
        } catch (...) {
            LogAdd(lmtError, wfmt(L"Cannot create file: %s", m_Path));
            saved = false;
        }
    }
    // m_Written is set before the stream closes and before m_Ended is raised by the thread's body,
    // so a reader that sees m_Ended sees the final m_Written.
    if (!saved) NoteFailure();
    m_Written = saved;
    m_Stream->Close();
    if (!saved) said.emplace_back(lmtError, FailedText());
    ShowLines(said);
    // An abandoned save's lines are dropped, failure line included.
    if (!m_Abandon.load()) LogAddLines(said);
}

void COutputMWA::NoteFailure() {
    // The library's last error is the calling thread's own.
    if (CPLGetLastErrorNo() == CPLE_OutOfMemory) m_OutOfMemory.store(true);
}

void COutputMWA::SetBand(int32_t first, int32_t count) {
    if (!m_Stream) throw std::logic_error("moving-window output: no bands begun");
    m_BandFirst = first;
    // A negative count gives an empty band. Every cell starts at m_Fill, so cells no window writes
    // keep the fill value; 8 rows of 500 store columns take 4000 floats.
    m_BandCount = std::max(count, 0);
    m_Band.assign(static_cast<size_t>(m_BandCount) * static_cast<size_t>(m_StoreCols), m_Fill);
}

void COutputMWA::PublishBand(int32_t max_rows) {
    if (!m_Stream) throw std::logic_error("moving-window output: no bands begun");
    // WaitForRoom is called first, before the rows go over; the band is then handed over with
    // m_StoreCols as its row width.
    m_Stream->WaitForRoom(max_rows);
    m_Stream->Publish(m_BandFirst, m_BandCount, m_Band.data(), static_cast<size_t>(m_StoreCols));
}

// While the save still runs this answers false, even for a save that will fail.
bool COutputMWA::HasFailed() const { return m_Ended.load() && !m_Written; }

bool COutputMWA::FinishBands() {
    if (!m_Stream) throw std::logic_error("moving-window output: no bands begun");
    // After the join m_Written is final. Assigning an empty vector releases the band's memory, not
    // only its size.
    if (m_Writer.joinable()) m_Writer.join();
    m_Stream.reset();
    m_Band = std::vector<float>();
    m_State = 1;
    return m_Written;
}

void COutputMWA::AbandonBands() {
    // Nothing is done when no bands are running, so the destructor may follow FinishBands. The
    // abandon flag is raised before Abort so that Write drops its lines; the state is left
    // unchanged.
    if (!m_Stream) return;
    m_Abandon.store(true);
    m_Stream->Abort();
    if (m_Writer.joinable()) m_Writer.join();
    m_Stream.reset();
    m_Band = std::vector<float>();
}

std::shared_ptr<IOutputMWA> CreateOutputMWA(std::shared_ptr<IClassDescriptor> descriptor, int32_t metric_index,
                                            const std::wstring& name) {
    return std::make_shared<COutputMWA>(std::move(descriptor), metric_index, name);
}

}  // namespace vlm
