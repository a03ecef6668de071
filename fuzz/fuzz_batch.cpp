// Fuzz target of the batch file reader. Inputs that name GDAL's virtual file
// systems are passed over: they could reach the network.
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "vlm_core/grd_batch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vlmfuzz::Prepare();
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (text.find("/vsi") != std::string::npos) return 0;
    auto batch = vlm::CreateGrdBatch();
    batch->Load(vlmfuzz::ScratchFile(".vbl", data, size), false);
    return 0;
}
