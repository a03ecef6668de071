vlm_add_test(test_results
  ${CMAKE_CURRENT_LIST_DIR}/../test_results.cpp)
# Result values and the standard result set against their plain twins.
vlm_add_test(test_results_twin
  ${CMAKE_CURRENT_LIST_DIR}/../test_results_twin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../support/resultset_plain.cpp)
