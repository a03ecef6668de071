list(APPEND VLM_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../numerics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../vlm_strings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../metrics.cpp
)
list(APPEND VLM_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../table_factory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../scenario.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../levelswitches.cpp
)
