# The console program end to end against a vision library's labelling of the
# same raster: built only where the library is installed (a yardstick, never
# a part of the product).
find_package(OpenCV QUIET COMPONENTS core imgproc)
if(OpenCV_FOUND AND TARGET vlm_cmd)
  vlm_add_bench(bench_console_vs_labelling ${CMAKE_CURRENT_LIST_DIR}/../bench_console_vs_labelling.cpp
                ${CMAKE_CURRENT_LIST_DIR}/../wholerun.cpp)
  target_link_libraries(bench_console_vs_labelling PRIVATE vlm_gen ${OpenCV_LIBS})
  target_include_directories(bench_console_vs_labelling PRIVATE ${OpenCV_INCLUDE_DIRS} ${CMAKE_CURRENT_LIST_DIR}/../../tests)
  target_compile_definitions(bench_console_vs_labelling PRIVATE VLM_CMD_PATH="$<TARGET_FILE:vlm_cmd>")
  add_dependencies(bench_console_vs_labelling vlm_cmd)
endif()
