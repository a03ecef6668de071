vlm_add_test(test_modelfile_data ${CMAKE_CURRENT_LIST_DIR}/../test_modelfile_data.cpp)
