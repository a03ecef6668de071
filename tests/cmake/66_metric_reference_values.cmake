# The metric reference against values computed on small hand-worked maps.
vlm_add_test(test_metric_reference_values
  ${CMAKE_CURRENT_LIST_DIR}/../test_metric_reference_values.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../bench/gen_landscape.cpp)
target_link_libraries(test_metric_reference_values PRIVATE GDAL::GDAL)
