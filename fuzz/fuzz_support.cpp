// Scratch files and process set-up of the fuzz targets (see fuzz_support.h).
#include "fuzz_support.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "vlm_core/session.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_services.h"

namespace vlmfuzz {

void Prepare() {
    // The static's initialiser runs only once per process, so later calls find the log dropped and
    // the session already installed.
    static const bool done = [] {
        vlm::set_Log(nullptr);
        vlm::set_Session(vlm::create_Session(nullptr));
        return true;
    }();
    (void)done;
}

std::wstring ScratchFile(const char* extension, const uint8_t* data, size_t size) {
    // The name holds only the process id and extension: each call with the same extension
    // overwrites the last input, while parallel fuzzing processes keep apart.
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("vlm_fuzz_" + std::to_string(getpid()) + extension);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closed here so every byte is flushed before a reader opens the name.
    out.close();
    return vlm::FromPath(path);
}

}  // namespace vlmfuzz
