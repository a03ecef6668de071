# The console program's consistency check on layers without a grid.
if(TARGET vlm_cmd)
  vlm_add_test(test_console_layers ${CMAKE_CURRENT_LIST_DIR}/../test_console_layers.cpp)
  target_link_libraries(test_console_layers PRIVATE GDAL::GDAL)
  target_compile_definitions(test_console_layers PRIVATE VLM_CMD_PATH="$<TARGET_FILE:vlm_cmd>")
  add_dependencies(test_console_layers vlm_cmd)
endif()
