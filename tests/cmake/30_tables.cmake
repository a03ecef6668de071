vlm_add_test(test_tables
  ${CMAKE_CURRENT_LIST_DIR}/../test_tables.cpp)
