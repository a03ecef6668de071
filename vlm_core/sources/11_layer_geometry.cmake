# The size rule of an input layer's record.
list(APPEND VLM_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../layer_geometry.cpp
)
