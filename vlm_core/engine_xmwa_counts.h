// The moving window's landscape from cell counts alone, for selections whose
// metrics read only class cell counts and side counts: no patch labelling.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace vlm {

class CLandscape;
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

private:
    std::shared_ptr<IModel_CAT> m_Model;
    std::shared_ptr<IProgressReporter> m_Progress;
    // Per class index: cells, the six side kinds, sides against each index
    // inside and outside the landscape; reused from window to window.
    std::vector<int64_t> m_Cells;
    std::vector<int64_t> m_Sides;
    std::vector<int64_t> m_Adjacency;        // per class, 2 x classes + 1 slots
    std::vector<uint32_t> m_Pairs;           // side kind and slot by index pair
    std::vector<unsigned char> m_PairKinds;  // the kinds m_Pairs was made from
    std::vector<unsigned char> m_InsideSeen;
    std::vector<unsigned char> m_OutsideSeen;
    std::vector<unsigned char> m_Kinds;
    std::vector<unsigned char> m_KindsOf;  // the background flags m_Kinds was made from
};

}  // namespace vlm
