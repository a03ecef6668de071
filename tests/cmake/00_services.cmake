vlm_add_test(test_services
  ${CMAKE_CURRENT_LIST_DIR}/../test_services.cpp)
