# Tables that leave part of the layer uncovered, through the built vlm_cmd.
if(TARGET vlm_cmd)
  vlm_add_test(test_tables_coverage ${CMAKE_CURRENT_LIST_DIR}/../test_tables_coverage.cpp)
  target_link_libraries(test_tables_coverage PRIVATE vlm_example)
  target_compile_definitions(test_tables_coverage PRIVATE VLM_CMD_PATH="$<TARGET_FILE:vlm_cmd>")
  add_dependencies(test_tables_coverage vlm_cmd)
endif()
