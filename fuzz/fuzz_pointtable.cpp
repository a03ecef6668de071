// Fuzz target of the point table file reader.
#include "fuzz_support.h"
#include "vlm_core/pointtable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vlmfuzz::Prepare();
    auto table = vlm::CreatePointTable();
    table->Load(vlmfuzz::ScratchFile(".vpl", data, size));
    for (int32_t i = table->get_IdxBegin(); i < table->get_Count(); ++i) table->get_Point(i);
    return 0;
}
