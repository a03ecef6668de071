# The run's limits on the numerics the value dialogs change.
list(APPEND VLM_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../numeric_entry.cpp
)
