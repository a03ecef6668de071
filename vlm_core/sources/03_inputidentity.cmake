# What a run holds an input to: the file its consistency check saw.
list(APPEND VLM_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../inputidentity.cpp
)
