/*
 * Scans every frame cell of an integer layer row by row. Each cell that is non-negative and not
 * yet visited starts a flood fill. The fill gathers all eight-connected cells holding the same
 * stored value into a new zone, writing each cell to the zone as it is taken. Two check maps share
 * the work: visited marks cells already written to a zone, and queued marks cells already pushed,
 * so no cell enters the stack twice. One m_Stack is reused by every fill, and m_Layer is set only
 * for the length of a Scan.
 */
#include "aoi_scanner.h"

#include <new>
#include <stdexcept>

#include "census.h"
#include "checkmap.h"
#include "layer.h"
#include "vlm_defs.h"
#include "vlm_services.h"

namespace vlm {

namespace {
// N, E, S, W, NE, SE, SW, NW
const int32_t kRowOffsets[8] = {-1, 0, 1, 0, -1, 1, 1, -1};
// These are the same offsets, in the same order, as NEIGHBOR_OFFSETS.
const int32_t kColOffsets[8] = {0, 1, 0, -1, 1, 1, -1, -1};
}  // namespace

CAOI_Scanner::CAOI_Scanner() : m_Stack(1024) {}

std::shared_ptr<IAOI_Group> CAOI_Scanner::Scan(const std::shared_ptr<ILayer_INT32>& layer_aoi) {
    if (!layer_aoi) throw std::invalid_argument("layer_aoi");
    m_Layer = layer_aoi.get();
    // Resets m_Layer to null on every way out of Scan, including a throw.
    struct Release {
        ILayer_INT32*& layer;
        ~Release() { layer = nullptr; }
    } release{m_Layer};
    std::shared_ptr<IAOI_Group> group = CreateAOIGroup();
    const int64_t largest = layer_aoi->get_Census()->get_MaxCount();
    // A zone holds cells of one non-negative stored value, so with a census that matches the
    // layer, its pushes never exceed the largest inside count, and no push has to grow the stack.
    if (static_cast<int64_t>(m_Stack.get_Capacity()) < largest && !m_Stack.Reserve(largest)) throw std::bad_alloc();
    try {
        CCheckMap visited(layer_aoi->get_StoreColCount(), layer_aoi->get_StoreRowCount());
        CCheckMap queued(layer_aoi->get_StoreColCount(), layer_aoi->get_StoreRowCount());
        for (int32_t row = layer_aoi->get_RowBgn(); row < layer_aoi->get_RowEnd(); ++row)
            for (int32_t col = layer_aoi->get_ColBgn(); col < layer_aoi->get_ColEnd(); ++col) {
                if (visited.Test(col, row)) continue;
                // Negative, outside cells never start a zone, and since c is non-negative they
                // never join one either.
                if (layer_aoi->get_Cell(row, col) < 0) continue;
                FillZone(row, col, *group, visited, queued);
            }
    } catch (const std::bad_alloc&) {
        LogAdd(lmtError, L"AOI scanner failed to allocate memory");
        throw;
    }
    return group;
}

std::shared_ptr<CAOI_Patch> CAOI_Scanner::FillZone(int32_t row, int32_t col, IAOI_Group& group, CCheckMap& visited,
                                                   CCheckMap& queued) {
    m_Stack.Clear();
    if (visited.Test(col, row)) return nullptr;
    const int32_t c = m_Layer->get_Cell(row, col);
    // The zone is filed under the class value of the stored index, not under the index itself.
    const int32_t id = m_Layer->get_Census()->get_ClassOf(c);
    std::shared_ptr<CAOI_Patch> zone = group.AddPatch(id);
    // The start cell is processed directly without a push; marking it queued keeps its neighbours
    // from pushing it back.
    queued.Set(col, row);
    const int32_t rows = m_Layer->get_StoreRowCount();
    const int32_t cols = m_Layer->get_StoreColCount();
    int32_t r = row, k = col;
    do {
        // Popped cells are tested again, so a cell that was queued and then visited is written
        // only once.
        if (!visited.Test(k, r) && m_Layer->get_Cell(r, k) == c) {
            visited.Set(k, r);
            for (int n = 0; n < 8; ++n) {
                const int32_t nr = r + kRowOffsets[n], nc = k + kColOffsets[n];
                // Data cells hold a value >= 0 only inside the frame; the bounds test keeps a frameless store safe.
                if (nr < 0 || nc < 0 || nr >= rows || nc >= cols) continue;
                if (visited.Test(nc, nr) || queued.Test(nc, nr) || m_Layer->get_Cell(nr, nc) != c) continue;
                queued.Set(nc, nr);
                if (!m_Stack.Push(nc, nr)) throw std::bad_alloc();
            }
            // Records follow the fill's visiting order, not raster order.
            zone->WriteCell(r, k);
        }
    } while (m_Stack.Pop(k, r));
    return zone;
}

std::shared_ptr<IAOI_Scanner> CreateAOIScanner() { return std::make_shared<CAOI_Scanner>(); }

}  // namespace vlm
