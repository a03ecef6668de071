list(APPEND VLM_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../sqlite3x.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../db_sqlite3.cpp
)
