# What the layer readers take and refuse, through the built vlm_cmd.
if(TARGET vlm_cmd)
  vlm_add_test(test_console_readers ${CMAKE_CURRENT_LIST_DIR}/../test_console_readers.cpp)
  target_link_libraries(test_console_readers PRIVATE vlm_example GDAL::GDAL)
  target_compile_definitions(test_console_readers PRIVATE VLM_CMD_PATH="$<TARGET_FILE:vlm_cmd>")
  add_dependencies(test_console_readers vlm_cmd)
endif()
