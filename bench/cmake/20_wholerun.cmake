# The whole-landscape run end to end against labelling, with its peak memory.
vlm_add_bench(bench_wholerun ${CMAKE_CURRENT_LIST_DIR}/../bench_wholerun.cpp ${CMAKE_CURRENT_LIST_DIR}/../wholerun.cpp)
target_link_libraries(bench_wholerun PRIVATE vlm_gen)
target_include_directories(bench_wholerun PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../../tests)
