# Black-box tests of the console program: they run the built vlm_cmd.
if(TARGET vlm_cmd)
  vlm_add_test(test_console ${CMAKE_CURRENT_LIST_DIR}/../test_console.cpp)
  target_link_libraries(test_console PRIVATE vlm_example GDAL::GDAL)
  target_compile_definitions(test_console PRIVATE VLM_CMD_PATH="$<TARGET_FILE:vlm_cmd>"
                             REFUSE_STATX_PATH="$<TARGET_FILE:vlm_refuse_statx>")
  add_dependencies(test_console vlm_cmd vlm_refuse_statx)
endif()
