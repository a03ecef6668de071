// The machine's physical memory, as the moving window plans its output
// batches against it.
#pragma once

#include <cstdint>

namespace vlm {

struct PhysicalMemory {
    uint64_t total_bytes = 0;
    uint64_t available_bytes = 0;
};

// Total and available physical memory in bytes. Reads /proc/meminfo
// (MemTotal, MemAvailable) and falls back on the system's page counts; both
// values are 0 when neither answers.
PhysicalMemory QueryPhysicalMemory();

// Test hook: while set, QueryPhysicalMemory answers the given figures
// instead of asking the system. Pass nullptr to go back to the system.
void SetPhysicalMemoryOverride(const PhysicalMemory* figures);

}  // namespace vlm
