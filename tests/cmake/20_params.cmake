vlm_add_test(test_params ${CMAKE_CURRENT_LIST_DIR}/../test_params.cpp)
vlm_add_test(test_metrics ${CMAKE_CURRENT_LIST_DIR}/../test_metrics.cpp)
vlm_add_test(test_params_scenario ${CMAKE_CURRENT_LIST_DIR}/../test_params_scenario.cpp)
