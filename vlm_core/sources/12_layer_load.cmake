# Loading the grids a run reads, and the test that a grid lies on the landscape.
list(APPEND VLM_CORE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/../layer_load.cpp)
