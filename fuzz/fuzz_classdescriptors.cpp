// Fuzz target of the class descriptor file reader, over a census of the
// classes 1 to 6 and the background 999.
#include "fuzz_support.h"
#include "vlm_core/census.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/table_classdescriptors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vlmfuzz::Prepare();
    auto census = vlm::create_Census(0, 9999, -999);
    for (int32_t c = 1; c <= 6; ++c) census->Add(c, false);
    auto info = vlm::create_LayerInfo_INT32(L"id", L"name", L"built-in");
    info->set_BackgroundValue(-999);
    auto table = vlm::CreateTable_ClassDescriptors(census, *info);
    table->ReadClassDescriptors(vlmfuzz::ScratchFile(".vds", data, size));
    table->CountActiveClasses();
    table->get_BackgroundIndices();
    return 0;
}
