# The moving window end to end.
vlm_add_bench(bench_xmwa ${CMAKE_CURRENT_LIST_DIR}/../bench_xmwa.cpp)
target_link_libraries(bench_xmwa PRIVATE vlm_gen)
