# The moving window end to end.
vlm_add_bench(bench_xmwa ${CMAKE_CURRENT_LIST_DIR}/../bench_xmwa.cpp)
target_link_libraries(bench_xmwa PRIVATE vlm_gen)
# The moving-window example the console program is timed on.
add_executable(make_xmwa_example ${CMAKE_CURRENT_LIST_DIR}/../make_xmwa_example.cpp)
target_include_directories(make_xmwa_example PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(make_xmwa_example PRIVATE vlm_example vlm_console)
