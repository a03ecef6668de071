vlm_add_test(test_layers ${CMAKE_CURRENT_LIST_DIR}/../test_layers.cpp)
vlm_add_test(test_layers_large ${CMAKE_CURRENT_LIST_DIR}/../test_layers_large.cpp)
