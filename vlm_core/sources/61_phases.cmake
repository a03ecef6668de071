list(APPEND VLM_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../pairpass.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../patch_compute.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../class_compute.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../landscape_phases.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../landscape_workahead.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../landscape_sums.cpp
)
