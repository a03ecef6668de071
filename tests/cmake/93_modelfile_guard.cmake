# A model another program is changing, or that holds a change not finished,
# is never replaced by a damaged one; a load reads the model and no more.
if(TARGET vlm_cmd AND TARGET vlm_foreign_user)
  vlm_add_test(test_modelfile_guard ${CMAKE_CURRENT_LIST_DIR}/../test_modelfile_guard.cpp)
  target_compile_definitions(test_modelfile_guard PRIVATE VLM_CMD_PATH="$<TARGET_FILE:vlm_cmd>"
                             MAKE_EXAMPLE_PATH="$<TARGET_FILE:make_example>"
                             FOREIGN_USER_PATH="$<TARGET_FILE:vlm_foreign_user>")
  add_dependencies(test_modelfile_guard vlm_cmd make_example vlm_foreign_user)
endif()
