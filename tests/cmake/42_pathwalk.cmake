vlm_add_test(test_pathwalk ${CMAKE_CURRENT_LIST_DIR}/../test_pathwalk.cpp)
