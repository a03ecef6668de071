# Memory of the large arrays of a run.
list(APPEND VLM_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../largearray.cpp
)
