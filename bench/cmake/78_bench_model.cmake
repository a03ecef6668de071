# The inputs and model file of a benchmark run for the console program.
vlm_add_bench(make_bench_model ${CMAKE_CURRENT_LIST_DIR}/../make_bench_model.cpp ${CMAKE_CURRENT_LIST_DIR}/../wholerun.cpp)
target_link_libraries(make_bench_model PRIVATE vlm_gen vlm_example vlm_console)
target_include_directories(make_bench_model PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../../tests)
# The models a sweep of memory limits runs (memory_sweep.sh).
add_executable(make_memory_cases ${CMAKE_CURRENT_LIST_DIR}/../make_memory_cases.cpp)
target_include_directories(make_memory_cases PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(make_memory_cases PRIVATE vlm_example vlm_console)
