list(APPEND VLM_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../vlm_exception.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../vlm_services.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../vlm_version.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../progress.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../messagelist.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../textconv.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../inputfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../parallel.cpp
)
