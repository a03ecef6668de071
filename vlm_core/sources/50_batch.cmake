list(APPEND VLM_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../grd_batch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../pointtable.cpp
)
