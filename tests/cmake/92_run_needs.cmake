# What a selection needs before and during a run, through the built vlm_cmd.
if(TARGET vlm_cmd)
  vlm_add_test(test_run_needs
    ${CMAKE_CURRENT_LIST_DIR}/../test_run_needs.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../support/reference_metrics.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../bench/gen_landscape.cpp)
  target_include_directories(test_run_needs PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../..)
  target_link_libraries(test_run_needs PRIVATE vlm_example GDAL::GDAL)
  target_compile_definitions(test_run_needs PRIVATE VLM_CMD_PATH="$<TARGET_FILE:vlm_cmd>")
  add_dependencies(test_run_needs vlm_cmd)
endif()
