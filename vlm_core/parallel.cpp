// The worker pool: one task arena sized by get_ThreadCount(), blocks scheduled by oneTBB.
#include "parallel.h"

#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <thread>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

namespace vlm {

int32_t get_ThreadCount() {
    if (const char* text = std::getenv("VLM_THREADS")) {
        char* end = nullptr;
        errno = 0;
        const long value = std::strtol(text, &end, 10);
        if (errno == 0 && end != text && *end == '\0' && value >= 1 && value <= 4096)
            return static_cast<int32_t>(value);
    }
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware == 0 ? 1 : static_cast<int32_t>(hardware);
}

void ParallelBlocks(size_t count, size_t grain, const std::function<void(size_t, size_t)>& body) {
    if (count == 0) return;
    if (grain == 0) grain = 1;
    const int32_t threads = get_ThreadCount();
    if (threads == 1 || count <= grain) {
        for (size_t bgn = 0; bgn < count; bgn += grain) body(bgn, std::min(count, bgn + grain));
        return;
    }
    tbb::task_arena arena(threads);
    arena.execute([&] {
        tbb::parallel_for(tbb::blocked_range<size_t>(0, count, grain),
                          [&](const tbb::blocked_range<size_t>& range) { body(range.begin(), range.end()); },
                          tbb::simple_partitioner());
    });
}

}  // namespace vlm
