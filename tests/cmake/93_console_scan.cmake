# The console program's one reading of a map not in metres: bytes read, read errors, the free value.
if(TARGET vlm_cmd)
  vlm_add_test(test_console_scan ${CMAKE_CURRENT_LIST_DIR}/../test_console_scan.cpp)
  target_include_directories(test_console_scan PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../..)
  target_link_libraries(test_console_scan PRIVATE vlm_example GDAL::GDAL)
  target_compile_definitions(test_console_scan PRIVATE VLM_CMD_PATH="$<TARGET_FILE:vlm_cmd>")
  add_dependencies(test_console_scan vlm_cmd)
endif()
