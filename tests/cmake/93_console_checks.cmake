# What the consistency check asks before a run: values within their limits,
# a layer row's files, side grids and the files written beside the map.
if(TARGET vlm_cmd)
  vlm_add_test(test_console_checks ${CMAKE_CURRENT_LIST_DIR}/../test_console_checks.cpp)
  target_include_directories(test_console_checks PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../..)
  target_link_libraries(test_console_checks PRIVATE vlm_example GDAL::GDAL)
  target_compile_definitions(test_console_checks PRIVATE VLM_CMD_PATH="$<TARGET_FILE:vlm_cmd>")
  add_dependencies(test_console_checks vlm_cmd)
endif()
