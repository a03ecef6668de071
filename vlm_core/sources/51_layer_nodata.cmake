# The no-data value a layer's file declares.
list(APPEND VLM_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../layer_nodata.cpp
)
