# Uniform tiles and user points end to end at one thread and at all threads.
vlm_add_bench(bench_sampling ${CMAKE_CURRENT_LIST_DIR}/../bench_sampling.cpp)
target_link_libraries(bench_sampling PRIVATE vlm_example)
