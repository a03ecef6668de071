list(APPEND VLM_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../vlm_analyst.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../vlm_analyst_class.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../vlm_analyst_landscape.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../vlm_analyst_walks.cpp
)
