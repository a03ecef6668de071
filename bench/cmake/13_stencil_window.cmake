# Moving-window cuts through a stencil.
vlm_add_bench(bench_stencil_window ${CMAKE_CURRENT_LIST_DIR}/../bench_stencil_window.cpp)
