// The machine's physical memory, as the moving window plans its output
// batches against it, and the room a limit of the address space leaves.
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

// Bytes the process may still map under its limit of the address space
// (ulimit -v): the limit less what is mapped now. UINT64_MAX when there is no
// limit. Every mapping counts, used or not: thread stacks, the heaps the C
// library reserves for threads, the shared libraries.
uint64_t AddressSpaceRoom();

// Whether the process runs under a limit of the address space: what
// AddressSpaceRoom answers otherwise than UINT64_MAX, without reading what
// is mapped.
bool AddressSpaceLimited();

// Test hook: while set, QueryPhysicalMemory answers the given figures
// instead of asking the system. Pass nullptr to go back to the system.
void SetPhysicalMemoryOverride(const PhysicalMemory* figures);

}  // namespace vlm
