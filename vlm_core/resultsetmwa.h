// The result sink of the moving window: every value the analyst writes for
// one window lands in the window's centre cell of the metric's (and class's)
// output raster. The set makes the output folder (under a hidden name until
// every raster is written), decides the outputs from the metric selection and
// the class descriptors and plans the memory the rasters take.
//
// Formats whose savers read rows in order are written in bands of rows: one
// pass holds every output, a band of rows of each at a time, and each band
// goes to the savers (running beside the windows) once its windows are done.
// A format that is written otherwise (BT grids, column by column) holds whole
// rasters: as many per pass as the memory plan allows, saved after each pass.
//
// Calling order: CreateResultsetMWA, PrepareOutputs, then per pass NextBatch
// (true), per band NextBand (true), SetWindowCell + the analyst's values for
// every window whose centre lies in the band, EndBand; then SaveBatch;
// finally NextBatch answers false and PublishFolder gives the folder its name.
// A run that ends otherwise calls Abandon. Windows analysed on several threads
// write through sinks of their own (CWindowSinkMWA), which read the output
// table (FindOutput) while the set itself is left alone until the band ends.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "outputmwa.h"
#include "resultsink.h"

namespace vlm {

// The address space a moving window over |cells| cells with |outputs|
// rasters takes of its own: the layer and, for each output, what the raster
// library holds of it until the file is whole and the stacks of its savers.
uint64_t MovingWindowMemoryNeed(uint64_t cells, uint64_t outputs);

class IModel_CAT;
class ILayer_INT32;
template <typename T>
class ILayer_INFO;
class CPrivateFolder;

// Store extents (frame included) of the landscape and of the window layer.
struct BatchSizing {
    int32_t lnd_rows = 0;
    int32_t lnd_cols = 0;
    int32_t wnd_rows = 0;
    int32_t wnd_cols = 0;
};

class IResultsetMWA : public IResultSink {
public:
    // Takes "<src_file_name>_mw<n>" for the first n in 1..9999 under which
    // nothing exists and whose hidden working folder beside it (see
    // GetWorkFolder) could be made; false when none is free or the folder was
    // not made, after the line that says why (a folder that cannot be made
    // is named, with its working name when that is too long).
    virtual bool MakeOutputFolder(const std::wstring& src_file_name) = 0;
    // The hidden folder the rasters are written into: ".<file name>_mw<n>.~part"
    // beside the source.
    virtual std::wstring GetWorkFolder() const = 0;
    // Renames the working folder to the output folder once every raster was
    // written (the next free number when another run took the name meanwhile;
    // the log names it then). False, after logging why, when it cannot be renamed.
    virtual bool PublishFolder() = 0;
    // Stops the savers still running and removes the working folder with
    // whatever it holds: a run that does not end with every raster leaves none.
    virtual void Abandon() = 0;
    // Moves to the next band of rows of the current pass; false when the pass
    // has no band left. The band holds the windows whose centres lie on the
    // landscape store rows centre_first .. centre_stop - 1.
    virtual bool NextBand(int32_t& centre_first, int32_t& centre_stop) = 0;
    // Hands the band's rows to the savers (waiting while they lag behind);
    // false when a saver already failed (it logged why): the rest is in vain.
    virtual bool EndBand() = 0;
    // Rows per band (every row when whole rasters are held).
    virtual int32_t GetBandRows() const = 0;
    // Moves to the next batch of outputs (the first call keeps the batch
    // PrepareOutputs opened); false when none is left.
    virtual bool NextBatch() = 0;
    // Saves every raster of the current batch, several at once on the
    // worker pool; false when any could not be written (the raster services
    // logged why).
    virtual bool SaveBatch() = 0;
    // Output folder, outputs, batch plan and the first batch's rasters.
    // Throws the text "cannot_create_output_folder()" when no folder can be
    // made. Answers false, after logging why and removing the (empty) folder,
    // when the selection gives no output at all; true otherwise.
    virtual bool PrepareOutputs(const std::shared_ptr<ILayer_INT32>& layer_lnd, const BatchSizing& sizing,
                                bool class_level_required, bool lands_level_required) = 0;
    virtual bool HasClassOutputs() const = 0;
    virtual bool HasLandscapeOutputs() const = 0;
    // The current pass (from 1) and the number of passes.
    virtual int32_t GetPass() const = 0;
    virtual int32_t GetPassCount() const = 0;
    // The landscape store cell that receives the following values.
    virtual void SetWindowCell(int32_t row, int32_t column) = 0;
    virtual std::wstring GetOutputFolder() const = 0;
    // The output that receives values of the metric (id or catalogue index)
    // for the class key (-1: landscape); nullptr when the selection made
    // none. Only reads: safe from several threads while no batch changes.
    // Throws the text "Bad id or index" for any other metric number.
    virtual IOutputMWA* FindOutput(int32_t metric, int32_t class_key) const = 0;
    // Landscape store cell + shift = raster store cell (frames of other widths).
    virtual int32_t GetRowShift() const = 0;
    virtual int32_t GetColShift() const = 0;

    // Outputs one pass may hold: min(requested, min(available KB, 1 GB) /
    // landscape raster KB - 2), at least 1; logs the memory figures.
    virtual int32_t ComputeBatchSize(const BatchSizing& sizing, int32_t requested) = 0;
    // Rows per band when `outputs` rasters are written in bands: min(available,
    // 1 GB) over the outputs' rows, each counted three times (the band being
    // filled and two the savers may hold), between 1 and the landscape's
    // store rows; logs the memory figures.
    virtual int32_t ComputeBandRows(const BatchSizing& sizing, int32_t outputs) = 0;
    virtual int32_t GetBatchSize() const = 0;
    virtual const std::vector<std::shared_ptr<IOutputMWA>>& GetOutputs() const = 0;
};

class CResultsetMWA : public IResultsetMWA {
public:
    explicit CResultsetMWA(std::shared_ptr<IModel_CAT> model);
    // Stops the savers still running (their working folder stays for Abandon).
    ~CResultsetMWA() override;

    // IResultSink: only SetDouble stores; the rest is accepted and ignored.
    void SetNotAvailable(int32_t, int32_t, int32_t) override {}
    void SetInt(int32_t, int32_t, int32_t, int32_t) override {}
    void SetText(int32_t, int32_t, int32_t, const std::wstring&) override {}
    void SetDouble(int32_t class_key, int32_t patch_key, int32_t metric, double value) override;
    void SetInt2(int32_t, int32_t, int32_t, int32_t) override {}
    int32_t RegisterName(const std::wstring&) override { return 0; }

    bool MakeOutputFolder(const std::wstring& src_file_name) override;
    std::wstring GetWorkFolder() const override { return m_WorkFolder; }
    bool PublishFolder() override;
    void Abandon() override;
    bool NextBand(int32_t& centre_first, int32_t& centre_stop) override;
    bool EndBand() override;
    int32_t GetBandRows() const override { return m_BandRows; }
    bool NextBatch() override;
    bool SaveBatch() override;
    bool PrepareOutputs(const std::shared_ptr<ILayer_INT32>& layer_lnd, const BatchSizing& sizing,
                        bool class_level_required, bool lands_level_required) override;
    bool HasClassOutputs() const override { return m_HasClassOutputs; }
    bool HasLandscapeOutputs() const override { return m_HasLandscapeOutputs; }
    int32_t GetPass() const override { return m_Pass; }
    int32_t GetPassCount() const override { return m_PassCount; }
    void SetWindowCell(int32_t row, int32_t column) override {
        m_WindowRow = row + m_RowShift;
        m_WindowCol = column + m_ColShift;
    }
    std::wstring GetOutputFolder() const override { return m_OutputFolder; }
    IOutputMWA* FindOutput(int32_t metric, int32_t class_key) const override;
    int32_t GetRowShift() const override { return m_RowShift; }
    int32_t GetColShift() const override { return m_ColShift; }
    int32_t ComputeBatchSize(const BatchSizing& sizing, int32_t requested) override;
    int32_t ComputeBandRows(const BatchSizing& sizing, int32_t outputs) override;
    int32_t GetBatchSize() const override { return m_BatchSIZE; }
    const std::vector<std::shared_ptr<IOutputMWA>>& GetOutputs() const override { return m_Outputs; }

private:
    // Throws std::bad_alloc when an output's save failed for want of memory.
    void ThrowIfOutOfMemory() const;
    void AddOutput(const std::shared_ptr<IOutputMWA>& output, int32_t class_key);
    // Names the output's raster in the working folder's mark as the driver
    // of its record |info| will write it (before Begin or BeginBands).
    void MarkOutput(const IOutputMWA& output, const ILayer_INFO<float>& info);
    std::shared_ptr<ILayer_FLT32> MakeRaster(const ILayer_INT32& layer_lnd) const;
    // Logs the memory figures; answers the KB planned for.
    int64_t PlanMemory(const BatchSizing& sizing);

    int32_t m_WindowRow = 0;
    int32_t m_WindowCol = 0;
    int32_t m_BatchBegin = 0;
    int32_t m_BatchEnd = 0;
    int32_t m_BatchSIZE = 0;
    bool m_FirstPass = true;
    bool m_HasClassOutputs = false;
    bool m_HasLandscapeOutputs = false;
    int32_t m_Pass = 0;
    int32_t m_PassCount = 0;
    std::wstring m_OutputFolder;
    std::wstring m_SourceName;  // the source path the folder is named after
    int32_t m_FolderNumber = 0;
    std::wstring m_WorkFolder;
    // The working folder, held through its descriptor: the drivers write
    // into it through m_WriteFolder, a name that leads through it; their
    // messages name it by its own name.
    std::unique_ptr<CPrivateFolder> m_Work;
    std::wstring m_WriteFolder;
    // Written in bands: rows per band, the next band's first raster store row
    // and the raster's data rows; whole rasters: one band per pass.
    bool m_Banded = false;
    int32_t m_BandRows = 0;
    int32_t m_BandNext = 0;
    int32_t m_RasterRowBgn = 0;
    int32_t m_RasterRowEnd = 0;
    bool m_WholeBandGiven = false;
    std::vector<std::shared_ptr<IOutputMWA>> m_Outputs;
    std::vector<std::string> m_RasterNames;  // as the working folder's mark names them
    // Output table: [catalogue index][class key + 1] (the landscape's key -1
    // at 0); empty entries where the selection made no output.
    std::vector<std::vector<IOutputMWA*>> m_OutputIndex;
    std::shared_ptr<IModel_CAT> m_Model;
    // Landscape store cell -> raster store cell (frames of other widths).
    int32_t m_RowShift = 0;
    int32_t m_ColShift = 0;
};

std::shared_ptr<IResultsetMWA> CreateResultsetMWA(std::shared_ptr<IModel_CAT> model);

}  // namespace vlm
