list(APPEND VLM_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../model_cat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../model_checks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../session.cpp
)
