// Fuzz target of the model file reader: the input is the whole file, opened
// into a new categorical model, which is then checked; then the landscape
// layer and its raster rows are read from the same file for the first models.
#include <memory>

#include "fuzz_support.h"
#include "vlm_core/db_sqlite3.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/sqlite3x.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vlmfuzz::Prepare();
    const std::wstring file = vlmfuzz::ScratchFile(".vmd", data, size);
    auto model = vlm::create_Model_CAT(1);
    if (vlm::create_DB_SQLite3()->Open(model, file) == vlm::vlmSuccess) model->CheckConsistency();
    try {
        auto proxy = std::make_shared<vlm::CDB_SQLite3>();
        auto connection = std::make_shared<sqlite3x::sqlite3_connection>();
        connection->open_readonly(file, false);
        proxy->UseConnection(connection);
        for (int64_t model_id = 1; model_id <= 2; ++model_id) {
            auto holder = vlm::create_Model_CAT(1);
            proxy->LoadLayersINT32(*holder, model_id);
        }
    } catch (const sqlite3x::database_error&) {
        // Not a database file: nothing to read.
    }
    return 0;
}
