# The tile id raster begun before the load and written beside the tiles.
vlm_add_test(test_tilegrid_beside
  ${CMAKE_CURRENT_LIST_DIR}/../test_tilegrid_beside.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../bench/gen_landscape.cpp)
target_include_directories(test_tilegrid_beside PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../..)
