# The model file's bytes reached through a folder's descriptor.
list(APPEND VLM_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../db_sqlite3_file.cpp
)
