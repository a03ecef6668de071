# Whole-landscape runs through the built vlm_cmd on layers at the edges.
if(TARGET vlm_cmd)
  vlm_add_test(test_run_outcomes
    ${CMAKE_CURRENT_LIST_DIR}/../test_run_outcomes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../bench/gen_landscape.cpp)
  target_include_directories(test_run_outcomes PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../..)
  target_link_libraries(test_run_outcomes PRIVATE vlm_example GDAL::GDAL)
  target_compile_definitions(test_run_outcomes PRIVATE VLM_CMD_PATH="$<TARGET_FILE:vlm_cmd>")
  add_dependencies(test_run_outcomes vlm_cmd)
endif()
