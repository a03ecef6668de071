/*
 * Reports physical memory and address-space headroom from Linux sources. QueryPhysicalMemory
 * answers a test override first, then /proc/meminfo, then sysconf page counts. The override is
 * shared state behind g_OverrideLock. AddressSpaceRoom weighs the soft RLIMIT_AS against the
 * VmSize line of /proc/self/status.
 */
#include "sysmem.h"

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

namespace vlm {

namespace {

std::mutex g_OverrideLock;
bool g_HasOverride = false;
PhysicalMemory g_Override;

// "<key>: <value> kB" of /proc/meminfo in bytes; false when absent.
bool ReadMemInfo(uint64_t& total, uint64_t& available) {
    std::ifstream in("/proc/meminfo");
    if (!in) return false;
    bool has_total = false;
    bool has_available = false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string key;
        unsigned long long value = 0;
        std::string unit;
        if (!(fields >> key >> value)) continue;
        fields >> unit;
        // Lines without a unit keep a factor of 1; only the two keys below are taken.
        const uint64_t factor = (unit == "kB" || unit == "KB") ? 1024u : 1u;
        if (key == "MemTotal:") {
            total = static_cast<uint64_t>(value) * factor;
            has_total = true;
        } else if (key == "MemAvailable:") {
            available = static_cast<uint64_t>(value) * factor;
            has_available = true;
        }
    }
    // A meminfo lacking either key counts as unread, so both values then come from sysconf.
    return has_total && has_available;
}

}  // namespace

PhysicalMemory QueryPhysicalMemory() {
    {
        std::lock_guard<std::mutex> lock(g_OverrideLock);
        // The lock is released at the closing brace, before the slower system reads.
        if (g_HasOverride) return g_Override;
    }
    PhysicalMemory result;
    if (ReadMemInfo(result.total_bytes, result.available_bytes)) return result;
    // Clears a value ReadMemInfo may have set before it failed, so both figures come from sysconf
    // alone.
    result = PhysicalMemory();
    const long page = sysconf(_SC_PAGESIZE);
    const long pages = sysconf(_SC_PHYS_PAGES);
#ifdef _SC_AVPHYS_PAGES
    const long free_pages = sysconf(_SC_AVPHYS_PAGES);
#else
    const long free_pages = -1;
#endif
    if (page > 0 && pages > 0) result.total_bytes = static_cast<uint64_t>(page) * static_cast<uint64_t>(pages);
    // When _SC_AVPHYS_PAGES is absent or fails, available stays 0.
    if (page > 0 && free_pages > 0)
        result.available_bytes = static_cast<uint64_t>(page) * static_cast<uint64_t>(free_pages);
    return result;
}

uint64_t AddressSpaceRoom() {
    struct rlimit limit;
    // A failing getrlimit is taken as no limit.
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return UINT64_MAX;
    uint64_t mapped = 0;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 7, "VmSize:") != 0) continue;
        try {
            // VmSize is given in kB, and the shift by 10 turns it into bytes. An unparsable value
            // leaves mapped at 0, so the whole limit counts as room.
            mapped = static_cast<uint64_t>(std::stoull(line.substr(7))) << 10;
        } catch (const std::exception&) {
        }
        break;
    }
    const uint64_t cap = static_cast<uint64_t>(limit.rlim_cur);
    // Clamped at 0 so the unsigned subtraction cannot wrap when more is mapped than the limit.
    return mapped >= cap ? 0 : cap - mapped;
}

bool AddressSpaceLimited() {
    struct rlimit limit;
    return ::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

void SetPhysicalMemoryOverride(const PhysicalMemory* figures) {
    std::lock_guard<std::mutex> lock(g_OverrideLock);
    // nullptr only clears the flag; the old figures stay in g_Override but are no longer answered.
    g_HasOverride = figures != nullptr;
    if (figures) g_Override = *figures;
}

}  // namespace vlm
