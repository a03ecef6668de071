vlm_add_test(test_scanner
  ${CMAKE_CURRENT_LIST_DIR}/../test_scanner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../bench/gen_landscape.cpp)
target_include_directories(test_scanner PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../..)
target_link_libraries(test_scanner PRIVATE GDAL::GDAL)
vlm_add_test(test_scores
  ${CMAKE_CURRENT_LIST_DIR}/../test_scores.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../bench/gen_landscape.cpp)
target_include_directories(test_scores PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../..)
target_link_libraries(test_scores PRIVATE GDAL::GDAL)
# The fast labelling against its plain twin.
vlm_add_test(test_scanner_twin
  ${CMAKE_CURRENT_LIST_DIR}/../test_scanner_twin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../support/scanner_plain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../bench/gen_landscape.cpp)
target_include_directories(test_scanner_twin PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../..)
target_link_libraries(test_scanner_twin PRIVATE GDAL::GDAL)
