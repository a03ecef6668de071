list(APPEND RASTER_IO_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../iodrv.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../iodrv_builtin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../iodrv_ascii.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../iodrv_raw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../iodrv_gdal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../band_scan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../held_values.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../iodrv_registry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../iodrv_savethread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../input_palette.cpp
)
