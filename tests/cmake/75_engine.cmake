vlm_add_test(test_engine_metrics
  ${CMAKE_CURRENT_LIST_DIR}/../test_engine_metrics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../support/reference_metrics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../bench/gen_landscape.cpp)
target_include_directories(test_engine_metrics PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../..)
target_link_libraries(test_engine_metrics PRIVATE GDAL::GDAL)
vlm_add_test(test_engine
  ${CMAKE_CURRENT_LIST_DIR}/../test_engine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../support/reference_metrics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../bench/gen_landscape.cpp)
target_include_directories(test_engine PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../..)
target_link_libraries(test_engine PRIVATE GDAL::GDAL)
