vlm_add_test(test_batch_save
  ${CMAKE_CURRENT_LIST_DIR}/../test_batch_save.cpp)
