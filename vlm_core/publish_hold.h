// What a run puts beside its inputs (id rasters, moving-window folders) is
// written whole in private folders and held there until the run is known to
// end well; a halted run takes it all away, so nothing of it stands beside a
// map. What a layer wrote counts only once the layer is over: a run stopped
// amid a layer places the outputs of the layers before it, never the
// stopped layer's, whose results it does not report either.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace vlm {

class CPublishHold {
public:
    // From now on until it goes, the outputs the run's steps write beside
    // the inputs wait here instead of taking their names (one run at a time).
    CPublishHold();
    // Whatever is still held is taken away: its private folders go.
    ~CPublishHold();
    CPublishHold(const CPublishHold&) = delete;
    CPublishHold& operator=(const CPublishHold&) = delete;

    // The hold of the run now running; null outside a run.
    static CPublishHold* Active();

    // Keeps |place| (which owns what it puts out, and says what it did)
    // until PlaceAll; answers its number.
    size_t Hold(std::function<bool()> place);
    // A layer begins: what is held from now on is the layer's, placed only
    // once AcceptLayer says the layer is over. Answers the mark of its first
    // output (for DropFrom).
    size_t BeginLayer();
    // The layer begun last is over: what it held is placed with the run's.
    void AcceptLayer();
    // How many were held so far: a mark for DropFrom.
    size_t Count() const;
    // Takes away what was held from |mark| on (a layer analysed again).
    void DropFrom(size_t mark);
    // Takes away what was held under |number| (a step that gave it up).
    void Drop(size_t number);
    // Puts everything held under its name, in the order it was written;
    // false when any could not be (each said why). A layer begun and never
    // accepted (a stop amid it) is taken away instead: an earlier file under
    // one of its names keeps that name, and no backup of it is made.
    bool PlaceAll();

private:
    // Room made with the hold, before any layer runs, for this many: a
    // buffer grown amid a layer would lie at the heap's top, and kept after
    // the layer is dropped it would keep the heap from shrinking under it.
    static constexpr size_t kReserved = 64;

    static constexpr size_t kNoLayer = static_cast<size_t>(-1);

    mutable std::mutex m_Lock;
    std::vector<std::function<bool()>> m_Held;
    // Where the outputs of the layer not yet over begin; kNoLayer between layers.
    size_t m_LayerFrom = kNoLayer;
};

// Runs |place| now outside a run, else holds it until the run ends well;
// answers what it answered, or true when held (|held| then gets its number).
bool PlaceOrHold(std::function<bool()> place, size_t* held = nullptr);

}  // namespace vlm
