vlm_add_test(test_tables_background
  ${CMAKE_CURRENT_LIST_DIR}/../test_tables_background.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../bench/gen_landscape.cpp)
target_include_directories(test_tables_background PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../..)
target_link_libraries(test_tables_background PRIVATE GDAL::GDAL)
