# The landscape generator (also compiled into the tests that need it) and
# the labelling benchmark.
add_library(vlm_gen STATIC ${CMAKE_CURRENT_LIST_DIR}/../gen_landscape.cpp)
target_include_directories(vlm_gen PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(vlm_gen PUBLIC vlm_core GDAL::GDAL)
vlm_add_bench(bench_scanner ${CMAKE_CURRENT_LIST_DIR}/../bench_scanner.cpp)
target_link_libraries(bench_scanner PRIVATE vlm_gen)
add_executable(gen_landscape ${CMAKE_CURRENT_LIST_DIR}/../gen_landscape_main.cpp)
target_link_libraries(gen_landscape PRIVATE vlm_gen)
