# Saves beside another user of a shared folder, through the built make_example and vlm_cmd.
if(TARGET vlm_cmd AND TARGET vlm_foreign_user AND TARGET vlm_pause_at_call)
  vlm_add_test(test_save_private ${CMAKE_CURRENT_LIST_DIR}/../test_save_private.cpp)
  target_include_directories(test_save_private PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../..)
  target_compile_definitions(test_save_private PRIVATE VLM_CMD_PATH="$<TARGET_FILE:vlm_cmd>"
                             MAKE_EXAMPLE_PATH="$<TARGET_FILE:make_example>"
                             FOREIGN_USER_PATH="$<TARGET_FILE:vlm_foreign_user>"
                             PAUSE_AT_CALL_PATH="$<TARGET_FILE:vlm_pause_at_call>")
  add_dependencies(test_save_private vlm_cmd make_example vlm_foreign_user vlm_pause_at_call)
endif()
