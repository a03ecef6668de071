# Malformed and hostile inputs given to the built vlm_cmd.
if(TARGET vlm_cmd)
  # Forty runs of the console program, each bounded on its own: slow on a
  # loaded machine, never waiting without end.
  vlm_add_test(test_console_hostile TIMEOUT 600 ${CMAKE_CURRENT_LIST_DIR}/../test_console_hostile.cpp)
  target_link_libraries(test_console_hostile PRIVATE vlm_example GDAL::GDAL)
  target_compile_definitions(test_console_hostile PRIVATE VLM_CMD_PATH="$<TARGET_FILE:vlm_cmd>")
  add_dependencies(test_console_hostile vlm_cmd)
endif()
