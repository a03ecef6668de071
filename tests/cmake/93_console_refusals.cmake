# The console program's refusals before a run and its end under memory limits.
if(TARGET vlm_cmd)
  vlm_add_test(test_console_refusals ${CMAKE_CURRENT_LIST_DIR}/../test_console_refusals.cpp)
  target_include_directories(test_console_refusals PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../..)
  target_link_libraries(test_console_refusals PRIVATE vlm_example GDAL::GDAL)
  target_compile_definitions(test_console_refusals PRIVATE VLM_CMD_PATH="$<TARGET_FILE:vlm_cmd>")
  add_dependencies(test_console_refusals vlm_cmd)
endif()
