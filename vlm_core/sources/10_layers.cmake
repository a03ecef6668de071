list(APPEND VLM_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../layer_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../census.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../checkmap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../cellstack.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../layer_int32mem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../layer_flt32mem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../layer_pidmem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../layer_int32rows.cpp
)
