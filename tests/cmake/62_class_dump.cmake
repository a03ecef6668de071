vlm_add_test(test_class_dump ${CMAKE_CURRENT_LIST_DIR}/../test_class_dump.cpp)
