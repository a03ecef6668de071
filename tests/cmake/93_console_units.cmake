# Maps not in metres meet the no-data checks of the same cells in metres, and
# their units advice runs as the map in metres does, through the built vlm_cmd.
if(TARGET vlm_cmd)
  vlm_add_test(test_console_units ${CMAKE_CURRENT_LIST_DIR}/../test_console_units.cpp
               ${CMAKE_CURRENT_LIST_DIR}/../support/advice_follow.cpp)
  target_link_libraries(test_console_units PRIVATE vlm_example GDAL::GDAL)
  target_compile_definitions(test_console_units PRIVATE VLM_CMD_PATH="$<TARGET_FILE:vlm_cmd>")
  add_dependencies(test_console_units vlm_cmd)
endif()
