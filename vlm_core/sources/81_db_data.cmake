# Model-file routines for a landscape layer and a scenario's class tables.
list(APPEND VLM_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../db_sqlite3_data.cpp
)
