# The console program refusing maps in degrees of few classes and of many
# ids, with the time and peak memory of each refusal.
if(TARGET vlm_cmd)
  vlm_add_bench(bench_units_refusal ${CMAKE_CURRENT_LIST_DIR}/../bench_units_refusal.cpp)
  target_include_directories(bench_units_refusal PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(bench_units_refusal PRIVATE vlm_example vlm_console GDAL::GDAL)
  target_compile_definitions(bench_units_refusal PRIVATE VLM_CMD_PATH="$<TARGET_FILE:vlm_cmd>")
  add_dependencies(bench_units_refusal vlm_cmd)
endif()
