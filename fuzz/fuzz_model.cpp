// Fuzz target of the model file reader: the input is the whole file, opened
// into a new categorical model, which is then checked.
#include "fuzz_support.h"
#include "vlm_core/db_sqlite3.h"
#include "vlm_core/model_cat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vlmfuzz::Prepare();
    auto model = vlm::create_Model_CAT(1);
    if (vlm::create_DB_SQLite3()->Open(model, vlmfuzz::ScratchFile(".vmd", data, size)) == vlm::vlmSuccess)
        model->CheckConsistency();
    return 0;
}
