# The names under which files are handed to GDAL.
list(APPEND RASTER_IO_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../library_name.cpp
)
