vlm_add_test(test_model ${CMAKE_CURRENT_LIST_DIR}/../test_model.cpp)
vlm_add_test(test_model_session ${CMAKE_CURRENT_LIST_DIR}/../test_model_session.cpp)
