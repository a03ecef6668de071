vlm_add_test(test_results
  ${CMAKE_CURRENT_LIST_DIR}/../test_results.cpp)
