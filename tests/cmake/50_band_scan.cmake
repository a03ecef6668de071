# The one reading of a band's cells a check makes, against a plain count.
vlm_add_test(test_band_scan ${CMAKE_CURRENT_LIST_DIR}/../test_band_scan.cpp)
target_link_libraries(test_band_scan PRIVATE GDAL::GDAL)
