# The program's own GDAL file system: a walked folder lent to GDAL.
list(APPEND RASTER_IO_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../library_folder.cpp
)
