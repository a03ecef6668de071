// The moving window's landscape from cell counts alone, for selections whose
// metrics read only class cell counts and side counts: no patch labelling.
// Square kernels keep their counts from window to window along a row.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "census.h"

namespace vlm {

class CLandscape;
class CStencil;
class IModel_CAT;
class ILayer_INT32;
class IProgressReporter;

class CWindowCountsMWA {
public:
    explicit CWindowCountsMWA(std::shared_ptr<IModel_CAT> model);
    ~CWindowCountsMWA();
    CWindowCountsMWA(const CWindowCountsMWA&) = delete;
    CWindowCountsMWA& operator=(const CWindowCountsMWA&) = delete;

    // Whether every metric the run writes is worked out from counts alone:
    // landscape metrics only, all of them in the served list.
    static bool Serves(IModel_CAT& model, bool class_level, bool lands_level);

    // The landscape of a cut window with its class and landscape phases
    // done, holding the same classes (same order) and counts as the
    // labelling scan and its phases would give: null when the window holds
    // no foreground cell. `handled` is false (and nothing made) for a window
    // with indices outside its census: the caller labels that one.
    std::shared_ptr<CLandscape> Analyse(const std::shared_ptr<ILayer_INT32>& window, bool& handled);

    // Moves the kept counts to the window of the stencil at its origin: by
    // the leaving and entering columns when it lies one column right of the
    // last one, else counted anew. False when counts cannot stand for the
    // cut (a kernel other than a square, a window off the source's store, an
    // index its census does not hold): the caller cuts that window.
    bool MoveTo(const ILayer_INT32& source, const CStencil& stencil);
    // The kept window's share of kernel cells outside the landscape, as the
    // cut gives it (1 when one is there and none is allowed).
    double KeptShare(bool allow_outside) const;
    // The kept window's landscape, as Analyse gives it for its cut; `window`
    // lends its cell size and store size.
    std::shared_ptr<CLandscape> AnalyseKept(const std::shared_ptr<ILayer_INT32>& window);

private:
    void MakeTables(const std::vector<unsigned char>& background, int32_t idx_end);
    bool PrepareSource(const ILayer_INT32& source, const CStencil& stencil);
    template <int Sign>
    bool AddColumn(int32_t x);
    template <int Sign>
    bool AddSides(int32_t x, int32_t dx, bool ring);
    void FillClasses(CLandscape& landscape, const int64_t* cells) const;

    std::shared_ptr<IModel_CAT> m_Model;
    std::shared_ptr<IProgressReporter> m_Progress;
    // Tables by index: kinds, and what a patch cell's side adds towards an
    // index (side kind and adjacency slot).
    int32_t m_IdxEnd = 0;
    int32_t m_Bias = 0;
    uint32_t m_KindCount = 0;
    std::vector<unsigned char> m_Kinds;
    std::vector<unsigned char> m_KindsOf;  // the background flags the tables were made from
    std::vector<uint32_t> m_Pairs;
    // Per class index: cells, the six side kinds, the adjacency slots.
    std::vector<int64_t> m_Cells;
    std::vector<int64_t> m_Sides;
    std::vector<int64_t> m_Adjacency;
    std::vector<unsigned char> m_InsideSeen;
    std::vector<unsigned char> m_OutsideSeen;
    int64_t m_BackBoundary = 0;

    // The kept window: source, kernel rows and columns, census counts.
    const ILayer_INT32* m_Source = nullptr;
    std::shared_ptr<CCensus> m_Census;  // the source's entries, the kept window's counts
    std::vector<const int32_t*> m_Rows;  // the stencil's rows on the source
    int32_t m_Span = 0;
    bool m_FrameIsRing = false;  // frame cells: the negated source cell, or outside background
    int32_t Frame(int32_t g) const { return m_FrameIsRing ? (g < 0 ? g : -g) : -CENSUS_IDX_BACKGROUND; }
    int32_t m_Top = 0;
    int32_t m_Left = 0;       // the kept stencil origin's column
    bool m_Kept = false;      // the counts hold the window at (m_Top, m_Left)
    std::vector<uint32_t> m_InsideCount;
    std::vector<uint32_t> m_OutsideCount;
};

}  // namespace vlm
