list(APPEND VLM_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../patch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../class.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../landscape.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../classdistro.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../adjmatrix.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../patchscores.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../scanner.cpp
)
