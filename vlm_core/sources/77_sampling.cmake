list(APPEND VLM_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../sampling.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../engine_xuni.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../engine_pupp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../engine_rwov.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../engine_rnov.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../aoi_patch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../aoi_group.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../aoi_scanner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../engine_xupt.cpp
)
