vlm_add_test(test_phases
  ${CMAKE_CURRENT_LIST_DIR}/../test_phases.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../bench/gen_landscape.cpp)
target_link_libraries(test_phases PRIVATE GDAL::GDAL)
vlm_add_test(test_phases_pairs
  ${CMAKE_CURRENT_LIST_DIR}/../test_phases_pairs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../bench/gen_landscape.cpp)
target_link_libraries(test_phases_pairs PRIVATE GDAL::GDAL)
vlm_add_test(test_phases_threads
  ${CMAKE_CURRENT_LIST_DIR}/../test_phases_threads.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../bench/gen_landscape.cpp)
target_link_libraries(test_phases_threads PRIVATE GDAL::GDAL)
# The result files of a large whole-landscape run on all cores and on one thread.
vlm_add_test(test_wholerun_threads
  ${CMAKE_CURRENT_LIST_DIR}/../test_wholerun_threads.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../bench/wholerun.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../bench/gen_landscape.cpp)
target_include_directories(test_wholerun_threads PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../..)
target_link_libraries(test_wholerun_threads PRIVATE GDAL::GDAL)
