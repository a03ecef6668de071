# Identifying the format of a raster file.
list(APPEND RASTER_IO_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../raster_format.cpp
)
