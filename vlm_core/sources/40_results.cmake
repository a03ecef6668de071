list(APPEND VLM_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../result.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../result_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../resultsetstd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../result_append.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../outputfiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../resultstore.cpp
)
