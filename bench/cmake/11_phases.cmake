# Landscape phases I to III against labelling on the benchmark landscape.
vlm_add_bench(bench_phases ${CMAKE_CURRENT_LIST_DIR}/../bench_phases.cpp)
target_link_libraries(bench_phases PRIVATE vlm_gen)
target_include_directories(bench_phases PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../../tests)
