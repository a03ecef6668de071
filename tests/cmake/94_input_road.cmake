# The road of an input file through the built vlm_cmd: links of another user
# in a shared folder, the user's own links, a map replaced between the check
# and the run (the pausing library widens that moment), a name too long.
if(TARGET vlm_cmd AND TARGET vlm_foreign_user AND TARGET vlm_pause_at_call)
  vlm_add_test(test_input_road ${CMAKE_CURRENT_LIST_DIR}/../test_input_road.cpp)
  target_include_directories(test_input_road PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../..)
  target_link_libraries(test_input_road PRIVATE vlm_example GDAL::GDAL)
  target_compile_definitions(test_input_road PRIVATE VLM_CMD_PATH="$<TARGET_FILE:vlm_cmd>"
                             FOREIGN_USER_PATH="$<TARGET_FILE:vlm_foreign_user>"
                             PAUSE_AT_CALL_PATH="$<TARGET_FILE:vlm_pause_at_call>")
  add_dependencies(test_input_road vlm_cmd vlm_foreign_user vlm_pause_at_call)
endif()
