// One output raster of the moving window: the float raster of one selected
// landscape metric, or of one selected class metric and one class. It is
// either held whole and saved at the end of a pass, or written in bands of
// rows by a save that runs beside the windows.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "parallel.h"

namespace vlm {

class IClassDescriptor;
class ISession;
class ILayer_FLT32;
class CLayer_FLT32Band;

// The value of a raster cell on which no window was analysed: the negated
// background value, and -999 for background 0 (a -0 would equal every true
// 0 a window gives, a one-class window's diversity or edge density).
float MovingWindowFill(float background);

class IOutputMWA {
public:
    // The output's class; empty for a landscape metric.
    virtual std::shared_ptr<IClassDescriptor> GetClassDescriptor() const = 0;
    // Catalogue index of the metric (metric id - 10000).
    virtual int32_t GetMetricId() const = 0;
    // The metric's plain acronym.
    virtual std::wstring GetName() const = 0;
    // 0 until the raster was saved, then 1.
    virtual int32_t GetState() const = 0;
    // Writes one value (store coordinates); ignored while no raster is held.
    virtual void SetCell(int32_t row, int32_t column, float value) = 0;
    virtual void SetState(int32_t state) = 0;
    // Takes the raster, fills it with its fill value (MovingWindowFill), declares that value the raster's no-data value (so that drivers
    // that can mark it do) and builds the output's path in the folder.
    virtual void Begin(std::shared_ptr<ILayer_FLT32> raster, const std::wstring& folder) = 0;
    // Gives the raster away; the output then holds none. Requires a raster.
    virtual std::shared_ptr<ILayer_FLT32> ReleaseLayer() = 0;
    // Writes the held raster to the path through the session's raster
    // services; the state becomes 1 whatever they answer. Answers whether the
    // file was written (false without a session). Requires a raster.
    virtual bool Save() = 0;

    // Written in bands: the save of the layer to "<folder>/<file name>" starts
    // on a thread of its own and takes the rows as they are handed over.
    virtual void BeginBands(std::shared_ptr<CLayer_FLT32Band> layer, const std::wstring& folder) = 0;
    // The band that receives the cells: store rows first .. first + count - 1,
    // each cell starting at the fill value.
    virtual void SetBand(int32_t first, int32_t count) = 0;
    // Hands the band's rows to the save once it holds fewer than max_rows rows.
    virtual void PublishBand(int32_t max_rows) = 0;
    // True once the save ended without its file (a run need not go on).
    virtual bool HasFailed() const = 0;
    // True when a save failed because memory ran out: the run is halted for
    // memory, not for a file that cannot be written.
    virtual bool RanOutOfMemory() const { return false; }
    // Waits for the save; the state becomes 1. Answers whether the file was written.
    virtual bool FinishBands() = 0;
    // Stops the save (its file is left to the caller) and waits for it.
    virtual void AbandonBands() = 0;
    // The folder given to Begin or BeginBands is |folder|, a name that leads
    // through a descriptor; the driver's messages name it |shown|, and the
    // line of a failed save names the raster in |destination|, the folder it
    // was meant for.
    virtual void ShowFolderAs(const std::wstring& folder, const std::wstring& shown,
                              const std::wstring& destination) {
        (void)folder;
        (void)shown;
        (void)destination;
    }
    virtual ~IOutputMWA() = default;

    // The file path ("" before the first Begin) and the held raster.
    virtual std::wstring GetPath() const = 0;
    virtual std::shared_ptr<ILayer_FLT32> GetLayer() const = 0;
};

class COutputMWA : public IOutputMWA {
public:
    COutputMWA(std::shared_ptr<IClassDescriptor> descriptor, int32_t metric_index, const std::wstring& name);
    // Abandons a save still running.
    ~COutputMWA() override;

    std::shared_ptr<IClassDescriptor> GetClassDescriptor() const override { return m_Descriptor; }
    int32_t GetMetricId() const override { return m_MetricIndex; }
    std::wstring GetName() const override { return m_Name; }
    int32_t GetState() const override { return m_State; }
    void SetCell(int32_t row, int32_t column, float value) override;
    void SetState(int32_t state) override { m_State = state; }
    void Begin(std::shared_ptr<ILayer_FLT32> raster, const std::wstring& folder) override;
    std::shared_ptr<ILayer_FLT32> ReleaseLayer() override;
    bool Save() override;
    void BeginBands(std::shared_ptr<CLayer_FLT32Band> layer, const std::wstring& folder) override;
    void SetBand(int32_t first, int32_t count) override;
    void PublishBand(int32_t max_rows) override;
    bool HasFailed() const override;
    bool RanOutOfMemory() const override { return m_OutOfMemory.load(); }
    bool FinishBands() override;
    void AbandonBands() override;
    void ShowFolderAs(const std::wstring& folder, const std::wstring& shown,
                      const std::wstring& destination) override;
    std::wstring GetPath() const override { return m_Path; }
    std::shared_ptr<ILayer_FLT32> GetLayer() const override { return m_LayerOUT; }

    // The file name an output gets: "<name>_<class value><ext>" for a class
    // whose value is not -1, "<name><ext>" otherwise, lower-cased.
    static std::wstring MakeFileName(const std::wstring& name, const IClassDescriptor* descriptor,
                                     const std::wstring& extension);

private:
    std::wstring FailedText() const;
    // The save of the bands, on the writer thread.
    void Write(const std::shared_ptr<ISession>& session);
    // Notes a failed save that the raster library put down to memory.
    void NoteFailure();
    // Gives the descriptor's folder name in |lines| the folder's own.
    void ShowLines(std::vector<std::pair<uint32_t, std::wstring>>& lines) const;

    std::shared_ptr<IClassDescriptor> m_Descriptor;
    int32_t m_MetricIndex;
    std::wstring m_Name;
    std::wstring m_Path;
    std::wstring m_ThroughFolder;  // see ShowFolderAs
    std::wstring m_ShownFolder;
    std::wstring m_Destination;
    int32_t m_State = 0;
    std::shared_ptr<ILayer_FLT32> m_LayerOUT;
    ILayer_FLT32* m_Layer = nullptr;  // m_LayerOUT, for the cell writes
    // Written in bands: the band's cells (store columns wide), the layer the
    // save reads and the thread it runs on.
    std::vector<float> m_Band;
    int32_t m_BandFirst = 0;
    int32_t m_BandCount = 0;
    int32_t m_StoreCols = 0;
    float m_Fill = 0.0f;
    std::shared_ptr<CLayer_FLT32Band> m_Stream;
    CSideThread m_Writer;
    std::atomic<bool> m_Abandon{false};
    std::atomic<bool> m_Ended{false};
    bool m_Written = false;  // read once m_Ended is true
    std::atomic<bool> m_OutOfMemory{false};
};

std::shared_ptr<IOutputMWA> CreateOutputMWA(std::shared_ptr<IClassDescriptor> descriptor, int32_t metric_index,
                                            const std::wstring& name);

// Lower-cases text character by character in the process's current locale.
std::wstring LowerCaseMWA(const std::wstring& text);

}  // namespace vlm
