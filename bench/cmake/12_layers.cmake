vlm_add_bench(bench_layers ${CMAKE_CURRENT_LIST_DIR}/../bench_layers.cpp)
