vlm_add_test(test_analyst
  ${CMAKE_CURRENT_LIST_DIR}/../test_analyst.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../bench/gen_landscape.cpp)
target_link_libraries(test_analyst PRIVATE GDAL::GDAL)
