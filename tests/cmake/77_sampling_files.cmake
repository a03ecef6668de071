# The result files of tile and point runs held byte for byte.
vlm_add_test(test_sampling_files ${CMAKE_CURRENT_LIST_DIR}/../test_sampling_files.cpp)
target_include_directories(test_sampling_files PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../..)
target_link_libraries(test_sampling_files PRIVATE vlm_example)
