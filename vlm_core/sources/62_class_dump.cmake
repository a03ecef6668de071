# The class record's dump (a listing for checking runs by hand).
list(APPEND VLM_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../class_dump.cpp
)
