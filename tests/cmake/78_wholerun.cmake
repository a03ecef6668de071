# The result files of whole-landscape runs held byte for byte.
vlm_add_test(test_wholerun_files
  ${CMAKE_CURRENT_LIST_DIR}/../test_wholerun_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../bench/wholerun.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../bench/gen_landscape.cpp)
target_include_directories(test_wholerun_files PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../..)
target_link_libraries(test_wholerun_files PRIVATE GDAL::GDAL)
