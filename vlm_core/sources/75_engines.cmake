list(APPEND VLM_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../engine_base.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../engine_nstd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../engine_builders.cpp
)
