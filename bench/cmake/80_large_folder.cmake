# The console program end to end on batches of small maps in a small folder,
# in one of 20 000 other entries and 5 000 maps in one folder.
if(TARGET vlm_cmd)
  vlm_add_bench(bench_large_folder ${CMAKE_CURRENT_LIST_DIR}/../bench_large_folder.cpp)
  target_include_directories(bench_large_folder PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(bench_large_folder PRIVATE vlm_example vlm_console)
  target_compile_definitions(bench_large_folder PRIVATE VLM_CMD_PATH="$<TARGET_FILE:vlm_cmd>")
  add_dependencies(bench_large_folder vlm_cmd)
endif()
