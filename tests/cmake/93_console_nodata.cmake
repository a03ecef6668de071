# No-data values taken by their absolute value, through the built vlm_cmd.
if(TARGET vlm_cmd)
  vlm_add_test(test_console_nodata ${CMAKE_CURRENT_LIST_DIR}/../test_console_nodata.cpp
               ${CMAKE_CURRENT_LIST_DIR}/../support/advice_follow.cpp)
  target_link_libraries(test_console_nodata PRIVATE vlm_example GDAL::GDAL)
  target_compile_definitions(test_console_nodata PRIVATE VLM_CMD_PATH="$<TARGET_FILE:vlm_cmd>")
  add_dependencies(test_console_nodata vlm_cmd)
endif()
