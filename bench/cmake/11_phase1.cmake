# Phase I alone, wall and CPU time, on the benchmark landscape.
vlm_add_bench(bench_phase1 ${CMAKE_CURRENT_LIST_DIR}/../bench_phase1.cpp)
target_link_libraries(bench_phase1 PRIVATE vlm_gen)
target_include_directories(bench_phase1 PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../../tests)
