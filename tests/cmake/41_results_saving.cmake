vlm_add_test(test_results_saving
  ${CMAKE_CURRENT_LIST_DIR}/../test_results_saving.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../bench/gen_landscape.cpp)
target_include_directories(test_results_saving PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../..)
target_link_libraries(test_results_saving PRIVATE GDAL::GDAL)
