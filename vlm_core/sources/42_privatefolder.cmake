list(APPEND VLM_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../fdchores.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../pathwalk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../privatefolder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../publish.cpp
)
