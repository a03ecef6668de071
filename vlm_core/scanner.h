// Patch labelling: turns an integer class layer into a landscape.
#pragma once

#include <cstdint>
#include <memory>

namespace vlm {

class ILayer_INT32;
class IModel_CAT;
class IProgressReporter;
class CLandscape;
class CStencil;

class IScanner {
public:
    // Labels the patches of the class layer; writes the patch identifiers
    // into the patch-id layer when one is given (same store geometry).
    // Answers an empty pointer when the layer holds no foreground cell.
    // Throws vlm_exception ("Data error encountered: ...") for a neighbour
    // rule other than 4 or 8 or a store of more than 32767 rows or columns,
    // and user_interruption on a cancel request.
    virtual std::shared_ptr<CLandscape> ScanLandscape(const std::shared_ptr<ILayer_INT32>& layer_lnd,
                                                      const std::shared_ptr<ILayer_INT32>& layer_pid) = 0;
    // Labels a window layer cut from the source with the stencil at its
    // current placement (ILayer_INT32::ApplyStencil): the same landscape as
    // ScanLandscape(window, nullptr). A scanner may keep work done on the
    // source for the next window of it; the source must not change while
    // windows of it are scanned.
    virtual std::shared_ptr<CLandscape> ScanWindow(const std::shared_ptr<ILayer_INT32>& window,
                                                   const ILayer_INT32& source, const CStencil& stencil) {
        return ScanLandscape(window, nullptr);
    }
    // Whether a scan reports its rows to the progress reporter (on by
    // default). A scanner whose reporter nobody reads (a window's) does
    // without.
    virtual void set_ReportProgress(bool on) {}
    // Rows per band when a large layer without a patch-id layer is labelled
    // on all cores, band by band, the patches across the seams joined
    // afterwards (the same landscape as one scan). 0 (the default): chosen by
    // the scanner from the layer's size and the threads; a negative number:
    // always one scan; a positive one: bands of that many rows, whatever the
    // layer's size or the threads.
    virtual void set_BandRows(int32_t rows) {}
    // Whether the scan of a large layer starts phase I's computations of
    // single patches on the pool as the patches are labelled (off by
    // default; for a caller that goes on to phase I).
    virtual void set_PatchWorkAhead(bool on) {}
    // Drops the scanner's references to the last scan (landscape, class
    // distribution, layers), so that a caller scanning window after window
    // holds the only reference to its window's census and can reuse it.
    virtual void ReleaseScan() {}
    virtual ~IScanner() = default;
};

std::shared_ptr<IScanner> CreateScanner(const std::shared_ptr<IModel_CAT>& model,
                                        const std::shared_ptr<IProgressReporter>& progress);

}  // namespace vlm
