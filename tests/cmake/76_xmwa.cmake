vlm_add_test(test_xmwa
  ${CMAKE_CURRENT_LIST_DIR}/../test_xmwa.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../bench/gen_landscape.cpp)
target_include_directories(test_xmwa PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../..)
target_link_libraries(test_xmwa PRIVATE GDAL::GDAL)
vlm_add_test(test_xmwa_engine
  ${CMAKE_CURRENT_LIST_DIR}/../test_xmwa_engine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../support/reference_metrics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../bench/gen_landscape.cpp)
target_include_directories(test_xmwa_engine PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../..)
target_link_libraries(test_xmwa_engine PRIVATE GDAL::GDAL)
# The moving window through the console program (runs the built vlm_cmd, held
# by the pausing library where a kill must meet it).
if(TARGET vlm_cmd)
  vlm_add_test(test_xmwa_console ${CMAKE_CURRENT_LIST_DIR}/../test_xmwa_console.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../support/reference_metrics.cpp)
  target_include_directories(test_xmwa_console PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../..)
  target_link_libraries(test_xmwa_console PRIVATE vlm_example GDAL::GDAL)
  target_compile_definitions(test_xmwa_console PRIVATE VLM_CMD_PATH="$<TARGET_FILE:vlm_cmd>"
                             PAUSE_AT_CALL_PATH="$<TARGET_FILE:vlm_pause_at_call>")
  add_dependencies(test_xmwa_console vlm_cmd vlm_pause_at_call)
endif()
