vlm_add_test(test_sampling
  ${CMAKE_CURRENT_LIST_DIR}/../test_sampling.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../bench/gen_landscape.cpp)
target_include_directories(test_sampling PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../..)
target_link_libraries(test_sampling PRIVATE GDAL::GDAL)

# The sampling engines through the console program (GeoTIFF input given with -b).
if(TARGET vlm_cmd)
  vlm_add_test(test_sampling_console
    ${CMAKE_CURRENT_LIST_DIR}/../test_sampling_console.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../bench/gen_landscape.cpp)
  target_include_directories(test_sampling_console PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../..)
  target_link_libraries(test_sampling_console PRIVATE vlm_example GDAL::GDAL)
  target_compile_definitions(test_sampling_console PRIVATE VLM_CMD_PATH="$<TARGET_FILE:vlm_cmd>")
  add_dependencies(test_sampling_console vlm_cmd)
endif()
