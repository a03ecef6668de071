list(APPEND VLM_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../table_classdescriptors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../table_square.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../table_squareraw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../table_typed.cpp
)
