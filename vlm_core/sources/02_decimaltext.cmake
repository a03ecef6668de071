# Decimal text of real values that reads back as the value held.
list(APPEND VLM_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../decimaltext.cpp
)
