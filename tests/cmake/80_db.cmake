vlm_add_test(test_sqlite3x ${CMAKE_CURRENT_LIST_DIR}/../test_sqlite3x.cpp)
vlm_add_test(test_modelfile ${CMAKE_CURRENT_LIST_DIR}/../test_modelfile.cpp)
