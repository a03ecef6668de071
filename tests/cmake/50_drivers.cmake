vlm_add_test(test_drivers
  ${CMAKE_CURRENT_LIST_DIR}/../test_drivers.cpp)
vlm_add_test(test_drivers_gdal
  ${CMAKE_CURRENT_LIST_DIR}/../test_drivers_gdal.cpp)
vlm_add_test(test_drivers_registry
  ${CMAKE_CURRENT_LIST_DIR}/../test_drivers_registry.cpp)
vlm_add_test(test_batch
  ${CMAKE_CURRENT_LIST_DIR}/../test_batch.cpp)
