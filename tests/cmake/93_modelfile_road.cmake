# Saving and loading model files beside another user of a shared folder,
# through the built make_example and vlm_cmd; races are widened by a library
# preloaded into them that stops them at a named call.
if(TARGET vlm_cmd AND TARGET vlm_foreign_user)
  vlm_add_test(test_modelfile_road ${CMAKE_CURRENT_LIST_DIR}/../test_modelfile_road.cpp)
  target_compile_definitions(test_modelfile_road PRIVATE VLM_CMD_PATH="$<TARGET_FILE:vlm_cmd>"
                             MAKE_EXAMPLE_PATH="$<TARGET_FILE:make_example>"
                             FOREIGN_USER_PATH="$<TARGET_FILE:vlm_foreign_user>"
                             PAUSE_AT_CALL_PATH="$<TARGET_FILE:vlm_pause_at_call>")
  add_dependencies(test_modelfile_road vlm_cmd make_example vlm_foreign_user vlm_pause_at_call)
endif()
