# Console runs stopped by a signal or killed, and batches holding many id
# rasters, through the built vlm_cmd held at a known call.
if(TARGET vlm_cmd AND TARGET vlm_pause_at_call)
  vlm_add_test(test_stopped_runs ${CMAKE_CURRENT_LIST_DIR}/../test_stopped_runs.cpp)
  target_include_directories(test_stopped_runs PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../..)
  target_link_libraries(test_stopped_runs PRIVATE vlm_example)
  target_compile_definitions(test_stopped_runs PRIVATE VLM_CMD_PATH="$<TARGET_FILE:vlm_cmd>"
                             PAUSE_AT_CALL_PATH="$<TARGET_FILE:vlm_pause_at_call>")
  add_dependencies(test_stopped_runs vlm_cmd vlm_pause_at_call)
endif()
