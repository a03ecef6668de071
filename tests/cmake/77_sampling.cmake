vlm_add_test(test_sampling
  ${CMAKE_CURRENT_LIST_DIR}/../test_sampling.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../bench/gen_landscape.cpp)
target_include_directories(test_sampling PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../..)
target_link_libraries(test_sampling PRIVATE GDAL::GDAL)
